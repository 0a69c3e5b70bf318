#include "TestEnv.h"

#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "net/ServerDiscovery.h"
#include "shell/AppMain.h"
#include "shell/MendoraApplication.h"
#include "shell/QmlModules.h"
#include "update/UpdateController.h"

#include <QDir>
#include <QDirIterator>
#include <QQuickStyle>
#include <QStandardPaths>

void isolateTestEnvironment() {
    static QTemporaryDir root; // removed when the test process ends
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = root.path() + u'/' + QString::fromLatin1(var).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(var, dir.toLocal8Bit());
    }
    // Test processes run side by side on one keyring: each files its session under its own name.
    SecretStore::setService(QStringLiteral("Mendora-test-%1").arg(QCoreApplication::applicationPid()));
    // Dashboards under test never ask the maker's real site for a newer version.
    UpdateController::setDefaultManifestUrl(QUrl(QStringLiteral("http://127.0.0.1:9/version.json")));
    // Nor does Auto-Discover find a developer's own server on port 8000: tests name their ports.
    ServerDiscovery::setDefaultPort(9);
}

bool realPartsRequired() {
    return qEnvironmentVariableIntValue("MENDORA_REQUIRE_REAL_PARTS") == 1;
}

void clearPreferences() {
    Preferences &prefs = Preferences::instance();
    prefs.remove(QString()); // every key: each test starts from a fresh profile
    prefs.sync();
}

std::unique_ptr<QApplication> makeTestApplication(int &argc, char **argv) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    auto app = std::make_unique<MendoraApplication>(argc, argv);
    loadEmbeddedFonts();
    return app;
}

QStringList filesContaining(const QByteArray &needle) {
    QStringList hits;
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        QDirIterator it(qEnvironmentVariable(var), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
                hits << file.fileName();
        }
    }
    return hits;
}
