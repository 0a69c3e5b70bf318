#pragma once

// The window layer, built and owned by C++, handed to QML as a singleton.

#include "platform/WindowService.h"

#include <QJSEngine>
#include <QtQml/qqmlregistration.h>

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
