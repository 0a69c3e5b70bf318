/*
 * Runs SecretStore without a reachable session bus and checks that a written secret can be read
 * back and removed from memory, while neither its log lines nor the searched files contain it.
 */
#include "TestEnv.h"
#include "core/SecretStore.h"

namespace {
QStringList captured;
// Qt takes a plain function as message handler, with no place for a context pointer, so the lines
// go to a file-level list.
void capture(QtMsgType, const QMessageLogContext &, const QString &message) {
    captured << message;
}

} // namespace

// A machine with no secret service: ctest points this process at a session bus that does not exist.
class SecretStoreOfflineTest : public QObject {
    Q_OBJECT
    const QString key = QStringLiteral("md_session_token");

  private Q_SLOTS:
    void withoutASecretServiceTheTokenStaysInMemory() {
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("nonexistent")));
        captured.clear();
        // Installed around creation and write only, then replaced by the previous handler before
        // the checks.
        QtMessageHandler previous = qInstallMessageHandler(capture);
        const QString secret = QStringLiteral("offline-token-4711");
        SecretStore store(std::chrono::seconds(5));
        QCoro::waitFor(store.write(key, secret));
        qInstallMessageHandler(previous);

        QVERIFY(store.holdsInMemory(key));
        QCOMPARE(QCoro::waitFor(store.read(key)), secret);
        const QStringList lines = captured.filter(QStringLiteral("SecretStore: "));
        // Without this check the loop below would pass on an empty list.
        QVERIFY2(!lines.isEmpty(), qPrintable(captured.join(u'\n')));
        for (const QString &line : lines)
            QVERIFY2(!line.contains(secret), "the diagnostic line leaked the secret");
        QVERIFY(filesContaining(secret.toUtf8()).isEmpty()); // nothing in the clear

        QCoro::waitFor(store.remove(key));
        QVERIFY(!store.holdsInMemory(key));
    }
};

MENDORA_TEST_MAIN(SecretStoreOfflineTest)
#include "SecretStoreOfflineTest.moc"
