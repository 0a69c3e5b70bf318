#include "QmlErrorWatch.h"

#include "TestEnv.h"
#include "ViewHarness.h"

// The suite's guard against screens that break only at run time: the messages it treats as QML
// errors, and a real one failing the test that produced it.
class QmlErrorWatchTest : public QObject {
    Q_OBJECT
    ViewHarness harness;

  private Q_SLOTS:
    void recognisesQmlErrors_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("error");
        QTest::newRow("not a function")
            << "qrc:/qt/qml/Mendora/SignInScreen.qml:94: TypeError: Property 'selectUser' of object "
               "SignInController(0x55d) is not a function"
            << true;
        QTest::newRow("reference error") << "qrc:/x.qml:3: ReferenceError: dashbord is not defined" << true;
        QTest::newRow("binding loop")
            << "qrc:/x.qml:12:5: QML Text: Binding loop detected for property \"width\"" << true;
        QTest::newRow("failed assignment") << "qrc:/x.qml:7: Unable to assign [undefined] to QString" << true;
        QTest::newRow("unknown type") << "qrc:/x.qml:5:5: RoomCrad is not a type" << true;
        // A view's delegate or header that cannot be built says only this.
        QTest::newRow("component not built") << "QQmlComponent: Component is not ready" << true;
        QTest::newRow("read of undefined")
            << "qrc:/x.qml:9: TypeError: Cannot read property 'name' of null" << true;
        QTest::newRow("our own diagnostics") << "Mendora: dropped malformed WS frame: parse error" << false;
        QTest::newRow("a log line") << "AudioService: tone finished" << false;
    }
    void recognisesQmlErrors() {
        QFETCH(QString, message);
        QFETCH(bool, error);
        QCOMPARE(QmlErrorWatch::isQmlError(message), error);
    }

    void aTypeErrorOnAClickFailsTheTest() {
        QQuickWindow *window = harness.loadWindow(R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    QtObject { id: controller }
    Button { objectName: "go"; text: "Go"; onClicked: controller.selectUser(1) }
}
)",
                                                  {200, 100});
        QVERIFY(window);
        // The click logs "TypeError: ... is not a function"; the watch must turn it into a failure.
        // Expected here: if the watch let it pass, the check below would report an unexpected pass.
        QEXPECT_FAIL("", "a QML error fails the test that produced it", Continue);
        ViewHarness::click(ViewHarness::find(window, QStringLiteral("go")));
        QVERIFY(true);
        delete window;
    }
};

MENDORA_TEST_MAIN(QmlErrorWatchTest)
#include "QmlErrorWatchTest.moc"
