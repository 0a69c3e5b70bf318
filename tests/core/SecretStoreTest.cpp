#include "core/SecretStore.h"

#include "TestEnv.h"

// The real credential store of the test session: gnome-keyring on a private bus.
class SecretStoreTest : public QObject {
    Q_OBJECT
    const QString key = QStringLiteral("md_session_token");

  private Q_SLOTS:
    void roundTripThroughTheKeychain() {
        MENDORA_REQUIRE_REAL_PART(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                                  "the session bus and keyring that scripts/test starts");
        const QString secret = QStringLiteral("tok-%1").arg(QDateTime::currentMSecsSinceEpoch());
        SecretStore writer;
        QCoro::waitFor(writer.write(key, secret));
        QVERIFY(!writer.holdsInMemory(key));

        SecretStore reader; // a fresh store has nothing in memory: the value comes from the keychain
        QCOMPARE(QCoro::waitFor(reader.read(key)), secret);
        QVERIFY(filesContaining(secret.toUtf8()).isEmpty());

        QCoro::waitFor(reader.remove(key));
        QCOMPARE(QCoro::waitFor(SecretStore().read(key)), QString());
    }
};

MENDORA_TEST_MAIN(SecretStoreTest)
#include "SecretStoreTest.moc"
