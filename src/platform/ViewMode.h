#pragma once

#include <QObject>
#include <QString>

#include <optional>

/// The view modes with their stored names (an object type only so that QML reads the enum).
class ViewModes : public QObject {
    Q_OBJECT
  public:
    /// The three shapes of the dashboard's window: the full grid, the small floating board that
    /// stays on top, and the 100 × 100 dock in a corner.
    enum class ViewMode { Grid, Floating, Docked };
    Q_ENUM(ViewMode)

    /// The name a mode is stored under: "grid", "floating" and "sidebar" (docked), as settings files
    /// already hold them.
    static QString storedName(ViewMode mode) {
        switch (mode) {
            case ViewMode::Floating:
                return QStringLiteral("floating");
            case ViewMode::Docked:
                return QStringLiteral("sidebar");
            case ViewMode::Grid:
                break;
        }
        return QStringLiteral("grid");
    }

    /// The mode a stored name stands for, exactly; none for anything else.
    static std::optional<ViewMode> fromStoredName(const QString &name) {
        if (name == u"grid")
            return ViewMode::Grid;
        if (name == u"floating")
            return ViewMode::Floating;
        if (name == u"sidebar")
            return ViewMode::Docked;
        return std::nullopt;
    }
};

using ViewMode = ViewModes::ViewMode;
