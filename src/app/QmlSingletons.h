/*
 * Registers C++ types with QML through small structs that hold only the registration, leaving the
 * types themselves free of QML macros. The two services are singletons whose `create` returns the
 * existing process-wide instance, so QML and C++ share one object. The other two entries only make
 * their types known to QML.
 */
#pragma once

// Process-wide services built and owned by C++, handed to QML as singletons.

#include "board/AlertToasts.h"
#include "platform/WindowService.h"
#include "theme/ThemeService.h"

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
        // The engine otherwise assumes it owns what `create` returns and would delete the shared
        // instance along with itself.
        QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
        return s;
    }
};

struct WindowServiceForeign {
    Q_GADGET
    QML_FOREIGN(WindowService)
    QML_NAMED_ELEMENT(WindowService)
    QML_SINGLETON
  public:
    static WindowService *create(QQmlEngine *, QJSEngine *) {
        WindowService *s = &WindowService::instance();
        QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
        return s;
    }
};

struct MaterialThemeForeign {
    Q_GADGET
    QML_FOREIGN(MaterialTheme)
    QML_VALUE_TYPE(materialTheme)
};

// Types QML uses as property types, built by C++.
struct AlertToastsForeign {
    // QML can name the type, but declaring an `AlertToasts` element there fails with the message
    // below.
    Q_GADGET
    QML_FOREIGN(AlertToasts)
    QML_NAMED_ELEMENT(AlertToasts)
    QML_UNCREATABLE("the dashboard owns its toasts")
};
