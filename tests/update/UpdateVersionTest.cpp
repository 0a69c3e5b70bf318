#include "update/LauncherScript.h"
#include "update/UpdateVersion.h"

#include <QFile>
#include <QtTest>

/// Which offered versions count as newer, and the launcher script the installer is handed to.
class UpdateVersionTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void isNewer_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "7.5.0" << false;
        QTest::newRow("patch") << "7.5.1" << true;
        QTest::newRow("minor, two components") << "7.6" << true;
        QTest::newRow("major only") << "8" << true;
        QTest::newRow("fourth component ignored") << "7.5.0.1" << false;
        QTest::newRow("lower patch in higher minor") << "7.6.0" << true;
        QTest::newRow("lower") << "7.4.9" << false;
        QTest::newRow("lower major, higher minor") << "6.9.9" << false;
        QTest::newRow("numeric, not textual") << "7.10.0" << true;
        QTest::newRow("missing components are 0") << "7.5" << false;
        QTest::newRow("suffix on a component") << "7.5.0-beta" << false;
        QTest::newRow("suffix on a newer one") << "7.6.0-beta" << false;
        QTest::newRow("non-numeric beyond the third") << "8.0.0.x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("empty component") << "8..0" << false;
        QTest::newRow("leading v") << "v8.0.0" << false;
        QTest::newRow("sign") << "+8.0.0" << false;
        QTest::newRow("blank") << " 8.0.0" << false;
        QTest::newRow("huge") << "99999999999999999999.0.0" << false;
    }
    void isNewer() {
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(UpdateVersion::_isNewer(offered), newer);
    }

    void launcherScriptByteForByte() {
        QFile expected(QFINDTESTDATA("expected_launcher.bat"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        const QByteArray script =
            LauncherScript::text(QStringLiteral(R"(C:\Users\Pat\AppData\Local\Temp\md_client_update.exe)"));
        QCOMPARE(script, expected.readAll());
        QVERIFY(script.endsWith("del \"%~f0\"\r\n"));
        QCOMPARE(script.count("\r\n"), 8);
        QCOMPARE(script.count('\n'), 8); // no bare line feeds
    }

    void launcherStartsMinimisedThroughCmd() {
        QCOMPARE(LauncherScript::cmdArguments(QStringLiteral(R"(C:\Temp\md_client_launcher.bat)")),
                 (QStringList{"/c", "start", "", "/min", R"(C:\Temp\md_client_launcher.bat)"}));
    }
};

QTEST_GUILESS_MAIN(UpdateVersionTest)
#include "UpdateVersionTest.moc"
