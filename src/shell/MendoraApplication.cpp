/*
 * Gives the application its name and version, and turns an exception that escapes event delivery
 * into a failure report.
 */
#include "shell/MendoraApplication.h"

#include "core/FailureReport.h"
#include "core/Version.h"
#include "platform/AccessibleItems.h"

MendoraApplication::MendoraApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Mendora"));
    setOrganizationName(QStringLiteral("Mendora"));
    setApplicationVersion(QStringLiteral(MENDORA_VERSION));
    installAccessibleItems();
}

bool MendoraApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        FailureReport::reportCurrentException();
        // The event then counts as unhandled, and the event loop carries on.
        return false;
    }
}
