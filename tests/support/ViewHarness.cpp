#include "ViewHarness.h"

#include "QmlErrorWatch.h"
#include "platform/PixelPack.h"
#include "shell/AppMain.h"
#include "ui/QmlTimeContext.h"

#include <QDir>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QWheelEvent>

ViewHarness::ViewHarness() {
    // As with a screen reader running: controls build their accessibility from the start.
    QAccessible::setActive(true);
    // The engine then passes its warnings to the message log, which is where QmlErrorWatch looks
    // for them.
    m_engine.setOutputWarningsToStandardError(true);
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    addFileImportPaths(m_engine);
    PixelPack::installImageProvider(m_engine);
    QmlTimeContext::provide(m_engine, m_time);
}

// The watch is armed on access, not in the constructor: a harness that is a member of the test
// object is built before QTest runs, when arm() does nothing.
QQmlApplicationEngine &ViewHarness::engine() {
    QmlErrorWatch::arm();
    return m_engine;
}

// Builds a window from QML text. The root must be a window: any other root type gives null, as
// does text that fails to compile, whose errors are logged first. The caller owns the window
// returned.
QQuickWindow *ViewHarness::loadWindow(const QByteArray &qml, QSize size) {
    QmlErrorWatch::arm();
    QQmlComponent component(&m_engine);
    // Error messages show this URL, and relative paths in the text resolve against it.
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

QQuickWindow *ViewHarness::openMainWindow(QSize size) {
    QmlErrorWatch::arm();
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Mendora/Shell/Main.qml")));
    // The cast passes a null on, so a component that failed to build and a root that is no window
    // both end in the branch below.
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
    // setProperty() goes by name: one that Main.qml does not declare would only become a dynamic
    // property, with no error, so both names must match it.
    window->setProperty("controlsReady", true);
    window->setProperty("rootReady", true);
    return window;
}

QQuickWindow *ViewHarness::openDashboard(const QString &serverUrl, QSize size) {
    QQuickWindow *window = openMainWindow(size);
    if (!window)
        return nullptr;
    // Searches afresh on each call, because the items appear while the waits below are running.
    const auto found = [window](const char *name) { return find(window, QString::fromLatin1(name)); };
    // The root is built asynchronously: wait until the stack holds its first screen, so the
    // dashboard replaces it instead of being covered by it.
    if (!QTest::qWaitFor(
            [&] { return found("screenStack") && found("screenStack")->property("depth").toInt() > 0; }))
        return nullptr;
    QVariantMap properties;
    properties.insert(QStringLiteral("serverUrl"), serverUrl);
    // Untyped parameters of a QML function are QVariants, so the text is wrapped as well as the
    // map. The call's own result is not read; the wait below tells whether the dashboard came.
    QMetaObject::invokeMethod(found("screenStack"), "replaceAll",
                              Q_ARG(QVariant, QStringLiteral("dashboard")),
                              Q_ARG(QVariant, QVariant(properties)));
    if (!QTest::qWaitFor([&] { return found("dashboardScreen") != nullptr; }))
        return nullptr;
    return window;
}

// An idle window draws nothing, so update() asks for a frame. The spy is connected before that, so
// the frame cannot slip past it. Returns false when none arrives within two seconds.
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
    // What a sighted user reads on every screen a test looks at, a screen reader reads too.
    const QStringList unread = unreadTexts(window);
    if (!unread.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("%1 shows texts a screen reader cannot read: %2")
                                    .arg(name, unread.join(QStringLiteral(" | ")))),
                     __FILE__, __LINE__);
    return image;
}

// Clicks the item's centre: an 80 by 40 button at (10, 20) in the scene is clicked at (50, 40).
// The event goes to the window, so an item lying on top would receive it instead.
void ViewHarness::click(QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

// The point is in the item's own coordinates, with (0, 0) its top left corner.
void ViewHarness::clickAt(QQuickItem *item, QPointF point) {
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, item->mapToScene(point).toPoint());
}

// Holds the button until done() is true or five seconds have passed. It is released in both cases,
// so the next step does not start with a button down.
bool ViewHarness::longPress(QQuickItem *item, const std::function<bool()> &done) {
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseMove(item->window(), centre);
    QTest::mousePress(item->window(), Qt::LeftButton, {}, centre);
    const bool fired = QTest::qWaitFor(done, 5000); // held until the long press has done its work
    QTest::mouseRelease(item->window(), Qt::LeftButton, {}, centre);
    return fired;
}

// Sends one key click per character to the window, so the text lands in whichever item has the
// focus. Characters must lie within Latin-1.
void ViewHarness::typeText(QWindow *window, const QString &text) {
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The whole text must match, case included: "Save" does not find "Save as". Of several matches,
// the one nearest the root of the item tree is returned.
QQuickItem *ViewHarness::findText(QQuickWindow *window, const QString &text) {
    for (QQuickItem *item : allItems(window))
        if (item->isVisible() && item->property("text").toString() == text && item->width() > 0)
            return item;
    return nullptr;
}

// Picks an entry as a user would: opens the drop-down, clicks the entry with this label and waits
// for the popup to go. False means that the popup did not open or close in time, or that no
// visible entry has the label.
bool ViewHarness::chooseWithMouse(QQuickItem *dropDown, const QString &label) {
    QQuickWindow *window = dropDown->window();
    click(dropDown);
    auto *popup = dropDown->property("popup").value<QObject *>();
    // "opened" turns true only when the opening transition has ended, so the entries have stopped
    // moving before one is clicked.
    if (!popup || !QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }))
        return false;
    // The entry's delegate, not the drop-down's own text showing the current choice.
    QQuickItem *entry = nullptr;
    for (QQuickItem *item : allItems(window))
        if (item->isVisible() && item != dropDown && item->inherits("QQuickItemDelegate") &&
            item->property("text").toString() == label)
            entry = item;
    if (!entry)
        return false;
    click(entry);
    // Waiting until the popup is gone keeps the caller's next click from landing on it.
    return QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); });
}

QAccessibleInterface *ViewHarness::accessible(QQuickItem *item) {
    return QAccessible::queryAccessibleInterface(item);
}

// True means that the action was offered and requested, not that it had an effect.
bool ViewHarness::accessibleAction(QQuickItem *item, const QString &action) {
    QAccessibleInterface *iface = accessible(item);
    if (!iface || !iface->actionInterface() || !iface->actionInterface()->actionNames().contains(action))
        return false;
    iface->actionInterface()->doAction(action);
    return true;
}

namespace {
/// Every object of the window a screen reader reaches (not the ones marked invisible), in tree order.
void forEachReached(QQuickWindow *window, const std::function<void(QAccessibleInterface *)> &visit) {
    QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(window)};
    while (!pending.isEmpty()) {
        QAccessibleInterface *iface = pending.takeFirst();
        if (!iface || iface->state().invisible)
            continue;
        visit(iface);
        for (int i = 0; i < iface->childCount(); ++i)
            pending << iface->child(i);
    }
}

/// A chart's axis values and bar labels are read through the chart, whose description says every
/// place in full.
bool inChart(const QQuickItem *item) {
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(at);
        if (iface && iface->role() == QAccessible::Chart)
            return !iface->text(QAccessible::Description).isEmpty();
    }
    return false;
}
} // namespace

// Lists controls without a name in two passes, first over the accessibility tree, then over the
// item tree for buttons. An entry reads like "Button (QQuickButton) at 10,20".
QStringList ViewHarness::unnamedControls(QQuickWindow *window) {
    static const QSet<QAccessible::Role> controls{
        QAccessible::Button,     QAccessible::PushButton,    QAccessible::CheckBox, QAccessible::RadioButton,
        QAccessible::ComboBox,   QAccessible::EditableText,  QAccessible::SpinBox,  QAccessible::Slider,
        QAccessible::MenuItem,   QAccessible::PageTab,       QAccessible::Link,     QAccessible::ListItem,
        QAccessible::ButtonMenu, QAccessible::ButtonDropDown};
    QStringList unnamed;
    forEachReached(window, [&unnamed](QAccessibleInterface *iface) {
        if (controls.contains(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty()) {
            const QPoint at = iface->rect().topLeft();
            unnamed << QStringLiteral("%1 (%2) at %3,%4")
                           .arg(QString::fromLatin1(
                                    QAccessible::staticMetaObject
                                        .enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Role"))
                                        .valueToKey(iface->role())),
                                iface->object()
                                    ? QString::fromLatin1(iface->object()->metaObject()->className())
                                    : QString())
                           .arg(at.x())
                           .arg(at.y());
        }
    });
    // A button a screen reader cannot reach at all (no interface, as a DialogButtonBox's buttons can
    // be) is as unnamed as one it reaches without a name.
    for (QQuickItem *item : allItems(window)) {
        // inherits() goes by class name, which needs no private Qt header and takes in derived
        // types such as check boxes and item delegates.
        if (!item->isVisible() || !item->inherits("QQuickAbstractButton"))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
        // A button whose interface is marked invisible is passed over, as in the first pass; one
        // with no interface is reported.
        if (iface && (iface->state().invisible || !iface->text(QAccessible::Name).trimmed().isEmpty()))
            continue;
        const QPointF at = item->mapToScene(QPointF(0, 0));
        const QString entry = QStringLiteral("%1 (%2) at %3,%4")
                                  .arg(iface ? QStringLiteral("Button") : QStringLiteral("no interface"),
                                       QString::fromLatin1(item->metaObject()->className()))
                                  .arg(int(at.x()))
                                  .arg(int(at.y()));
        if (!unnamed.contains(entry))
            unnamed << entry;
    }
    return unnamed;
}

QStringList ViewHarness::unreadTexts(QQuickWindow *window) {
    // Everything a screen reader can read anywhere in the window: each reachable object's name,
    // description and value (a label read with its field counts as read).
    QStringList readable;
    forEachReached(window, [&readable](QAccessibleInterface *iface) {
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            readable << iface->text(kind).simplified();
    });
    QStringList unread;
    for (QQuickItem *item : allItems(window)) {
        if (!item->isVisible() || !item->inherits("QQuickText") || item->opacity() == 0.0 || inChart(item))
            continue;
        // Separators drawn around a text ("  |  DOC1") are not part of what it says, nor is the
        // ellipsis of "Loading…".
        static const QRegularExpression edges(QStringLiteral("^[^\\w(]+|[^\\w).!?]+$"));
        const QString text = item->property("text").toString().simplified().remove(edges);
        if (text.isEmpty() ||
            item->property("font").value<QFont>().family() == QLatin1String("Mendora Icons"))
            continue;
        const bool read = std::any_of(readable.cbegin(), readable.cend(), [&text](const QString &r) {
            return r.contains(text, Qt::CaseInsensitive);
        });
        if (!read && !unread.contains(text))
            unread << text;
    }
    return unread;
}

// Walks the tree level by level from the content item, which comes first. Hidden items are
// included, so callers check isVisible() themselves. The list is a snapshot: items created later
// are missing, and its pointers do not outlast the items.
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

// An item scrolled out of view still counts as visible here.
QList<QQuickItem *> ViewHarness::allVisible(QQuickWindow *window, const QString &objectName) {
    QList<QQuickItem *> out;
    for (QQuickItem *item : allItems(window))
        if (item->objectName() == objectName && item->isVisible())
            out << item;
    return out;
}

// Positive steps scroll towards the top, negative ones towards the end. Each step is an event of
// its own, one wheel notch of 120 units: -3 sends three events of -120, and 0 sends none.
void ViewHarness::wheel(QQuickWindow *window, QPointF at, int steps) {
    for (int i = 0; i < std::abs(steps); ++i) {
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, steps < 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &event);
    }
}

// Scrolls the nearest flickable ancestor notch by notch until the item fits in it from top to
// bottom; without such an ancestor it returns false. An item taller than the list never fits, so
// the number of notches is bounded.
bool ViewHarness::wheelIntoView(QQuickItem *item) {
    QQuickItem *list = item->parentItem();
    while (list && !list->inherits("QQuickFlickable"))
        list = list->parentItem();
    if (!list)
        return false;
    for (int i = 0; i < 60; ++i) {
        const QRectF shown = list->mapRectToScene(list->boundingRect());
        const QRectF at = item->mapRectToScene(item->boundingRect());
        if (at.top() >= shown.top() && at.bottom() <= shown.bottom())
            return true;
        // With the list showing 100 to 500, an item at 620 to 660 gets a step of -1, and one
        // starting at 40 gets +1.
        wheel(item->window(), shown.center(), at.top() < shown.top() ? 1 : -1);
        // The new position is measured only after a frame has been drawn.
        waitForFrame(item->window());
    }
    return false;
}
