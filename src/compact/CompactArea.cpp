// The compact views are drawn in QML only; this gives their library a translation unit of its own.
