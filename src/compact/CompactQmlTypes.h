#pragma once

// The view modes, for QML: ViewMode.Grid, ViewMode.Floating and ViewMode.Docked.

#include "platform/ViewMode.h"

#include <QtQml/qqmlregistration.h>

struct ViewModesForeign {
    Q_GADGET
    QML_FOREIGN(ViewModes)
    QML_NAMED_ELEMENT(ViewMode)
    QML_UNCREATABLE("view modes are values")
};
