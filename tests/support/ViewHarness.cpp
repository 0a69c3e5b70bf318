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
