/*
 * Names the application for Qt and wraps event delivery, so an exception from a handler is
 * reported here instead of passing through Qt's event loop, which does not support that.
 */
#include "MendoraApplication.h"

#include "FailureReport.h"

MendoraApplication::MendoraApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Mendora"));
    setOrganizationName(QStringLiteral("Mendora"));
    setApplicationVersion(QStringLiteral("7.5.0"));
}

bool MendoraApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must run inside the catch block, while the exception is still the current one.
        FailureReport::reportCurrentException();
        return false;
    }
}
