// The yardstick for the start-up benchmark: a minimal Qt Quick window (a window with a line of text),
// built with the same Qt, reporting its first frame the way the client does.
#include <QDebug>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window {
            width: 1100; height: 700; visible: true; color: "#0D0D0D"; title: "Minimal"
            Text { anchors.centerIn: parent; text: "Minimal Qt Quick window"; color: "#C0C0C0" }
        })");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { qDebug() << "first frame"; },
        Qt::SingleShotConnection);
    return app.exec();
}
