/*
 * Checks the version comparison and the batch script that the updater relies on. Each version row
 * feeds one string to UpdateVersion::isNewer(), measured against a current version of 7.5.0 that
 * the rows take for granted. The launcher checks build the script as bytes, compare it once with a
 * stored file and once row by row for awkward folder names, then look at how cmd.exe is located
 * and called. The script is only inspected here, not run.
 */
#include "update/UpdateVersion.h"

#include "update/LauncherScript.h"

#include <QFile>
#include <QStringDecoder>
#include <QtTest>

/// Which offered versions count as newer, and the launcher script the installer is handed to.
class UpdateVersionTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The current version is not a column: 7.5.0 must not be newer and 7.5.1 must be, so the table
    // holds only while the build compares as 7.5.0. Raising the build's version means shifting
    // these rows with it.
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
        // Compared as text, "10" sorts before "5" and this update would be missed; as numbers 10 >
        // 5.
        QTest::newRow("numeric, not textual") << "7.10.0" << true;
        QTest::newRow("missing components are 0") << "7.5" << false;
        QTest::newRow("suffix on a component") << "7.5.0-beta" << false;
        // 7.6.0 alone would be newer, so this shows that one malformed component rejects the whole
        // version instead of being cut down to its digits.
        QTest::newRow("suffix on a newer one") << "7.6.0-beta" << false;
        // The fourth component has no say in the comparison, yet it still has to be a number.
        QTest::newRow("non-numeric beyond the third") << "8.0.0.x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("empty component") << "8..0" << false;
        QTest::newRow("leading v") << "v8.0.0" << false;
        // Qt's own number parsing accepts a leading plus sign or blank, so this row and the next
        // hold only if the digits are checked separately.
        QTest::newRow("sign") << "+8.0.0" << false;
        QTest::newRow("blank") << " 8.0.0" << false;
        // Twenty nines exceed even an unsigned 64-bit integer; the overflow has to read as "not
        // newer", not wrap round to some number.
        QTest::newRow("huge") << "99999999999999999999.0.0" << false;
    }
    void isNewer() {
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(UpdateVersion::isNewer(offered), newer);
    }

    void launcherScriptByteForByte() {
        // Opened without the Text flag, so the stored CRLF line ends reach the comparison
        // unchanged.
        QFile expected(QFINDTESTDATA("expected_launcher.bat"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        const QByteArray script = LauncherScript::text(
            QStringLiteral(R"(C:\Users\Pat\AppData\Local\Temp\mendora-update-Xy12Ab\md_client_update.exe)"));
        QCOMPARE(script, expected.readAll());
        // The script's last act is to delete itself, "%~f0" being its own full path; this is the
        // one place where single percent signs are wanted.
        QVERIFY(script.endsWith("del \"%~f0\"\r\n"));
        QCOMPARE(script.count("\r\n"), 9);
        QCOMPARE(script.count('\n'), 9); // no bare line feeds
    }

    // Whatever the user's folder is called, the script names exactly the downloaded file: in UTF-8,
    // after switching cmd.exe to UTF-8, with every "%" doubled so that nothing is expanded.
    void launcherNamesAnyPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line"); // the installer's line as cmd.exe reads it, UTF-8 decoded
        const QString tail =
            QStringLiteral(R"(\AppData\Local\Temp\mendora-update-Q7r2Zk\md_client_update.exe)");
        // Takes the folder name twice, raw for the path and as the script must spell it. The two
        // differ only where a percent sign occurs.
        const auto row = [&](const char *name, const QString &user, const QString &spelt) {
            QTest::newRow(name) << QStringLiteral("C:\\Users\\") + user + tail
                                << QStringLiteral(R"(start "" /wait "C:\Users\)") + spelt + tail +
                                       QStringLiteral(R"(" /SILENT /NORESTART /CLOSEAPPLICATIONS)");
        };
        row("plain", QStringLiteral("Pat"), QStringLiteral("Pat"));
        row("accented", QStringLiteral("José"), QStringLiteral("José"));
        row("outside the ANSI code page", QStringLiteral("山田 Ölçü"), QStringLiteral("山田 Ölçü"));
        row("spaces", QStringLiteral("Ana Maria  Lee"), QStringLiteral("Ana Maria  Lee"));
        // Left single, %TEMP% would be replaced by the variable's value and the script would start
        // a file that does not exist.
        row("a variable's name", QStringLiteral("x%TEMP%y"), QStringLiteral("x%%TEMP%%y"));
        row("a lone percent", QStringLiteral("50% off"), QStringLiteral("50%% off"));
        row("percent and a digit", QStringLiteral("a%1b%~f0"), QStringLiteral("a%%1b%%~f0"));
        // Inside double quotes cmd.exe takes these signs literally, so they must come through
        // without any escaping.
        row("cmd's other signs inside quotes", QStringLiteral("R&D ^(1)!"), QStringLiteral("R&D ^(1)!"));
    }
    void launcherNamesAnyPath() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        const QByteArray script = LauncherScript::text(path);
        auto decode = QStringDecoder(QStringDecoder::Utf8);
        // The decoder works lazily: converting to QString is what runs it, so hasError() means
        // something only after this line.
        const QString text = decode(script);
        QVERIFY(!decode.hasError());
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 10); // nine lines, each ended
        // Everything cmd.exe reads before the switch to UTF-8 is plain ASCII.
        QCOMPARE(lines[0], QStringLiteral("@echo off"));
        QCOMPARE(lines[1], QStringLiteral("chcp 65001 >NUL"));
        QCOMPARE(lines[5], line);
        // Read back as cmd.exe reads a batch line: "%%" is one "%", and no other "%" is left to expand.
        QString quoted = lines[5].section(u'"', 3, 3);
        // Split at the quotes, the line gives: start, an empty title, /wait, then the path as
        // field 3. An even count is not enough, since "a%b%c" has two signs but no pair, hence the
        // next check.
        QCOMPARE(quoted.count(u'%') % 2, 0);
        // replace() alters the string in place, which is why the line below cuts the path out
        // afresh.
        QVERIFY(!quoted.replace(QStringLiteral("%%"), QString()).contains(u'%'));
        QCOMPARE(lines[5].section(u'"', 3, 3).replace(QStringLiteral("%%"), QStringLiteral("%")), path);
    }

    void launcherStartsFromTheSystemFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("cmd");
        QTest::newRow("usual") << R"(C:\Windows\system32)"
                               << R"(C:\Windows\system32\cmd.exe)";
        // The folder may or may not end in a backslash; the joined path must have exactly one
        // there.
        QTest::newRow("ended by a backslash") << R"(D:\WINNT\System32\)"
                                              << R"(D:\WINNT\System32\cmd.exe)";
        QTest::newRow("with a space") << R"(E:\Win Dows\System32)"
                                      << R"(E:\Win Dows\System32\cmd.exe)";
    }
    void launcherStartsFromTheSystemFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, cmd);
        QCOMPARE(LauncherScript::cmdPath(folder), cmd);
        // The script by its bare name: its folder's path never reaches cmd.exe's command line.
        QCOMPARE(LauncherScript::cmdArguments(QStringLiteral("md_client_launcher.bat")),
                 (QStringList{"/c", "md_client_launcher.bat"}));
    }
};

QTEST_GUILESS_MAIN(UpdateVersionTest)
#include "UpdateVersionTest.moc"
