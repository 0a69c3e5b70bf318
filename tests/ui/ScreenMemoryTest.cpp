#include "ui/ScreenMemory.h"

#include "TestEnv.h"
#include "ViewHarness.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtQml/private/qqmlengine_p.h>

// What a screen closed from the window's stack leaves behind: its objects, what its JavaScript
// made, and its compiled type, which the engine would otherwise keep all day.
class ScreenMemoryTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QUrl baseUrl, heavyUrl;

    QUrl writeScreen(const QString &name, const QByteArray &qml) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return QUrl::fromLocalFile(file.fileName());
    }

    struct Stack {
        ViewHarness harness;
        QQuickWindow *window = nullptr;
        QQuickItem *stack = nullptr;
        ScreenMemory *memory = nullptr;

        bool isLoaded(const QUrl &url) {
            return QQmlEnginePrivate::get(&harness.engine())->typeLoader.isTypeLoaded(url);
        }
        QQuickItem *call(const char *method, const QString &route = {}) {
            QVariant screen;
            const bool ok =
                route.isEmpty()
                    ? QMetaObject::invokeMethod(stack, method)
                    : QMetaObject::invokeMethod(stack, method, Q_RETURN_ARG(QVariant, screen),
                                                Q_ARG(QVariant, route), Q_ARG(QVariant, QVariant()));
            if (!ok)
                qFatal("ScreenStack has no %s", method);
            return screen.value<QQuickItem *>();
        }
    };

    std::unique_ptr<Stack> openStack() {
        auto s = std::make_unique<Stack>();
        s->harness.time().timings.screenMemoryDelay = std::chrono::milliseconds(20);
        s->window = s->harness.loadWindow(QStringLiteral(R"(
            import QtQuick
            import Mendora.Ui
            Window {
                readonly property var memory: ScreenMemory
                ScreenStack {
                    objectName: "stack"
                    anchors.fill: parent
                    routes: ({ base: "%1", heavy: "%2" })
                    initialRoute: "base"
                }
            })")
                                              .arg(baseUrl.toString(), heavyUrl.toString())
                                              .toUtf8());
        if (s->window) {
            s->stack = s->window->findChild<QQuickItem *>(QStringLiteral("stack"));
            s->memory = s->window->property("memory").value<ScreenMemory *>();
        }
        return s;
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        baseUrl = writeScreen(QStringLiteral("BaseScreen.qml"), "import QtQuick\nItem {}\n");
        // A screen whose script made an object nothing else holds, as a screen's models and
        // replies are.
        heavyUrl = writeScreen(QStringLiteral("HeavyScreen.qml"), R"(
            import QtQuick
            Item {
                Component { id: maker; QtObject {} }
                property var held: maker.createObject(null)
                property var rows: Array.from({ length: 1000 }, (_, i) => ({ row: i, text: "row " + i }))
            })");
    }

    void aClosedScreenLeavesNothingBehind() {
        auto s = openStack();
        QVERIFY(s->window && s->stack && s->memory);
        QPointer<QQuickItem> screen = s->call("push", QStringLiteral("heavy"));
        QVERIFY(screen);
        QPointer<QObject> held = screen->property("held").value<QObject *>();
        QVERIFY(held);
        QVERIFY(s->isLoaded(heavyUrl));

        QSignalSpy givenBack(s->memory, &ScreenMemory::givenBack);
        s->call("pop");
        QVERIFY(givenBack.wait());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!screen);
        QVERIFY2(!held, "what the screen's script made outlived it");
        QVERIFY2(!s->isLoaded(heavyUrl), "the engine kept the closed screen's compiled type");
        QVERIFY2(s->isLoaded(baseUrl), "the screen still shown lost its type");

        // Opened again, it is built again from its file.
        QVERIFY(s->call("push", QStringLiteral("heavy")));
        QVERIFY(s->isLoaded(heavyUrl));
    }

    void aScreenReplacedIsGivenBackToo() {
        auto s = openStack();
        QVERIFY(s->window && s->stack && s->memory);
        QSignalSpy givenBack(s->memory, &ScreenMemory::givenBack);
        QVERIFY(s->call("push", QStringLiteral("heavy")));
        QVERIFY(s->call("replaceAll", QStringLiteral("base")));
        QVERIFY(givenBack.wait());
        QVERIFY(!s->isLoaded(heavyUrl));
        QVERIFY(s->isLoaded(baseUrl));
    }
};

MENDORA_TEST_MAIN(ScreenMemoryTest)
#include "ScreenMemoryTest.moc"
