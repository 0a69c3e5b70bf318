/*
 * Checks what NativeWindow does when Windows itself is not there: judging a version text, the
 * caption colour constant, and calls that must do nothing without the Windows functions.
 * detectWin10 takes the text as an argument, so Windows texts can be tried on another system.
 */
#include "platform/NativeWindow.h"

#include "TestEnv.h"

class NativeWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Builds 1 to 21999 count as Windows 10. The number must follow the word "Build" in exactly
    // that case, the first match decides, and a number too large to be read gives false, as does a
    // missing one.
    void detectWin10_data() {
        QTest::addColumn<QString>("versionText");
        QTest::addColumn<bool>("win10");
        QTest::newRow("windows 10 22H2") << "\"Windows 10 Pro\" 10.0 (Build 19045)" << true;
        QTest::newRow("first build") << "Build 1" << true;
        QTest::newRow("last windows 10 build") << "Build 21999" << true;
        QTest::newRow("windows 11 first build") << "Build 22000" << false;
        QTest::newRow("windows 11 23H2") << "\"Windows 11 Pro\" 10.0 (Build 22631)" << false;
        QTest::newRow("build zero") << "Build 0" << false;
        QTest::newRow("no build word") << "Windows 10 Pro 10.0.19045" << false;
        QTest::newRow("word without number") << "Build unknown" << false;
        QTest::newRow("lower-case word") << "build 19045" << false;
        QTest::newRow("first match counts") << "Build 22631 Build 19045" << false;
        QTest::newRow("number too long") << "Build 99999999999999999999999" << false;
        QTest::newRow("empty") << "" << false;
    }
    void detectWin10() {
        QFETCH(QString, versionText);
        QFETCH(bool, win10);
        QCOMPARE(NativeWindow::detectWin10(versionText), win10);
    }

    void thisMachineIsNotWindows10() {
        // Linux version texts carry no build number, so the native caption is used.
        QVERIFY(!NativeWindow::isWin10());
    }

    void captionColourIsTheBlueOfTheCaptionBar() {
        // 0x00BBGGRR of ARGB 0xFF1D4ED8.
        const QColor blue = QColor::fromRgba(0xFF1D4ED8);
        // The bytes change places: blue D8 moves up 16 bits, green 4E moves up 8 and red 1D stays
        // lowest, giving 0x00D84E1D.
        const quint32 ref = quint32(blue.blue()) << 16 | quint32(blue.green()) << 8 | quint32(blue.red());
        QCOMPARE(ref, NativeWindow::kCaptionColorRef);
    }

    void titleBarThemeWithoutBindingsDoesNothing() {
        // Initialised first, so the calls below run after the lookup has found nothing.
        NativeWindow::initWinApi();
        QVERIFY(!NativeWindow::hasForegroundWindowFunction());
        NativeWindow::captureForegroundWindow();
        NativeWindow::applyTitleBarTheme(); // must simply return
    }
};

MENDORA_TEST_MAIN(NativeWindowTest)
#include "NativeWindowTest.moc"
