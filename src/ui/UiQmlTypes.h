#pragma once

// The theme service, built and owned by C++, handed to QML as a singleton.

#include "ui/MaterialTheme.h"
#include "ui/ThemeService.h"

#include <QJSEngine>
#include <QtQml/qqmlregistration.h>

struct ThemeServiceForeign {
    Q_GADGET
    QML_FOREIGN(ThemeService)
    QML_NAMED_ELEMENT(ThemeService)
    QML_SINGLETON
  public:
    static ThemeService *create(QQmlEngine *, QJSEngine *) {
        ThemeService *s = &ThemeService::instance();
        QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
        return s;
    }
};

struct MaterialThemeForeign {
    Q_GADGET
    QML_FOREIGN(MaterialTheme)
    QML_VALUE_TYPE(materialTheme)
};
