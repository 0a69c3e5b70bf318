#include "ViewHarness.h"

#include <QDir>
#include <QQmlComponent>

ViewHarness::ViewHarness() {
    m_engine.setOutputWarningsToStandardError(true);
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QQuickWindow *ViewHarness::loadWindow(const QByteArray &qml, QSize size) {
    QQmlComponent component(&m_engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
    QObject *root = component.create();
    if (!root) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window)
        return nullptr;
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    waitForFrame(window);
    return window;
}

QQuickWindow *ViewHarness::openDashboard(const QString &serverUrl, QSize size) {
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Mendora/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(component.create());
    if (!window) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    window->resize(size);
    window->show();
    // What start-up does once the window is up: controls and the application root are ready.
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    window->setProperty("controlsReady", true);
    window->setProperty("rootReady", true);
    const auto found = [window](const char *name) { return find(window, QString::fromLatin1(name)); };
    if (!QTest::qWaitFor([&] { return found("screenStack") != nullptr; }))
        return nullptr;
    QVariantMap properties;
    properties.insert(QStringLiteral("serverUrl"), serverUrl);
    QMetaObject::invokeMethod(found("screenStack"), "replaceAll",
                              Q_ARG(QVariant, QStringLiteral("qrc:/qt/qml/Mendora/DashboardScreen.qml")),
                              Q_ARG(QVariant, QVariant(properties)));
    if (!QTest::qWaitFor([&] { return found("dashboardScreen") != nullptr; }))
        return nullptr;
    return window;
}

bool ViewHarness::waitForFrame(QQuickWindow *window) {
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    return frames.wait(2000);
}

QImage ViewHarness::saveScreenshot(QQuickWindow *window, const QString &name) {
    waitForFrame(window);
    const QImage image = window->grabWindow();
    QDir().mkpath(QStringLiteral(MENDORA_SCREENSHOT_DIR));
    image.save(QStringLiteral(MENDORA_SCREENSHOT_DIR "/%1.png").arg(name));
    return image;
}

void ViewHarness::click(QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

void ViewHarness::typeText(QWindow *window, const QString &text) {
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QList<QQuickItem *> ViewHarness::allItems(QQuickWindow *window) {
    QList<QQuickItem *> out;
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        out << item;
        pending << item->childItems();
    }
    return out;
}
