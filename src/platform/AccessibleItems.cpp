#include "platform/AccessibleItems.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktext_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

#include <algorithm>

namespace {
constexpr const char *kValueProperty = "accessibleValue";
constexpr const char *kShowMenuMethod = "accessibleShowMenu()";
constexpr const char *kLabelProperty = "accessibleLabel";

bool hasValue(const QObject *o) {
    return o->metaObject()->indexOfProperty(kValueProperty) >= 0;
}

bool hasShowMenu(const QObject *o) {
    return o->metaObject()->indexOfMethod(kShowMenuMethod) >= 0;
}

QAccessible::Role declaredRole(QQuickItem *item) {
    const QVariant role = QQuickAccessibleAttached::property(item, "role");
    return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::NoRole;
}

bool isPassword(QQuickItem *item) {
    const auto *input = qobject_cast<QQuickTextInput *>(item);
    return input && input->echoMode() != QQuickTextInput::Normal;
}

/// Tells assistive technology that an item's value changed, as Qt does for its own values.
class ValueRelay : public QObject {
    Q_OBJECT
  public:
    explicit ValueRelay(QQuickItem *item) : QObject(item), m_item(item) {
        setObjectName(QStringLiteral("accessibleValueRelay"));
        const QMetaProperty property =
            item->metaObject()->property(item->metaObject()->indexOfProperty(kValueProperty));
        if (property.hasNotifySignal())
            QObject::connect(item, property.notifySignal(), this,
                             metaObject()->method(metaObject()->indexOfSlot("changed()")));
    }

  public Q_SLOTS:
    void changed() {
        QAccessibleValueChangeEvent event(m_item, m_item->property(kValueProperty));
        QAccessible::updateAccessibility(&event);
    }

  private:
    QQuickItem *m_item;
};

bool isTextField(const QQuickItem *item) {
    return qobject_cast<const QQuickTextInput *>(item) || item->inherits("QQuickTextEdit");
}

/// Where text typed into the item goes: the item itself when it is a text input or edit, or for a
/// control declared `Accessible.role: Accessible.EditableText` (a field drawn around an input) the
/// input inside it.
QQuickItem *editTarget(QQuickItem *item) {
    if (isTextField(item))
        return item;
    if (declaredRole(item) != QAccessible::EditableText)
        return nullptr;
    for (QQuickItem *child : item->findChildren<QQuickItem *>())
        if (isTextField(child))
            return child;
    return nullptr;
}

/// A field a person can type into (a password field too: its PIN may be set, never read).
bool isEditableText(QQuickItem *item) {
    QQuickItem *target = editTarget(item);
    return target && !target->property("readOnly").toBool() && target->isEnabled();
}

/// A password field's text as a screen reader may have it: the dots it shows, never the secret.
/// Qt's AT-SPI bridge measures the text before it replaces it, so an editable field needs one.
class MaskedText : public QAccessibleTextInterface {
  public:
    explicit MaskedText(QQuickItem *field) : m_field(field) {}

    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return characterCount(); }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return dots().mid(start, end - start); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType, int *start, int *end) const override {
        *start = 0;
        *end = std::clamp(offset, 0, characterCount());
        return dots().left(*end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType, int *start, int *end) const override {
        *start = std::clamp(offset, 0, characterCount());
        *end = characterCount();
        return dots().mid(*start);
    }
    QString textAtOffset(int, QAccessible::TextBoundaryType, int *start, int *end) const override {
        *start = 0;
        *end = characterCount();
        return dots();
    }
    int characterCount() const override { return int(dots().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override {
        *start = *end = 0;
        return {};
    }

  private:
    QString dots() const { return m_field ? m_field->property("displayText").toString() : QString(); }
    QPointer<QQuickItem> m_field;
};

class AccessibleItem : public QAccessibleQuickItem, public QAccessibleEditableTextInterface {
  public:
    explicit AccessibleItem(QQuickItem *item) : QAccessibleQuickItem(item), m_masked(item) {}

    // Text set by assistive technology (voice control, switch access) goes in as typed text does:
    // through the field's input, so its validator, length limit and signals apply.
    void deleteText(int startOffset, int endOffset) override { edit(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { edit(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override {
        edit(startOffset, endOffset, text);
    }

    // Windows UI Automation's Value pattern sets a field's text this way: the whole text replaced,
    // as typed. Qt's own answer writes the text property past the validator.
    void setText(QAccessible::Text kind, const QString &text) override {
        if (kind == QAccessible::Value && editTarget(item())) {
            const QQuickItem *field = editTarget(item());
            edit(0, int(field->property("text").toString().size()), text);
            return;
        }
        QAccessibleQuickItem::setText(kind, text);
    }

    QAccessible::Role role() const override {
        if (qobject_cast<QQuickText *>(item()) && declaredRole(item()) == QAccessible::Heading)
            return QAccessible::Heading;
        return QAccessibleQuickItem::role();
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            if (hasValue(item()))
                return item()->property(kValueProperty).toString();
            if (isPassword(item()))
                return item()->property("displayText").toString(); // the dots, never the secret
        }
        const QString text = QAccessibleQuickItem::text(kind);
        // What an empty field asks for ("Enter your PIN", "e.g. 7.6.0") is read as its description,
        // as a sighted user reads its placeholder.
        if (kind == QAccessible::Description && text.isEmpty()) {
            if (const QQuickItem *field = editTarget(item()))
                return placeholder(field);
        }
        // Qt drops the name of every password field (lest it hold the password); its label is
        // safe to read and tells the user what the field is for.
        if (kind == QAccessible::Name && text.isEmpty() && isPassword(item()))
            return item()->property(kLabelProperty).toString();
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (isPassword(item()))
            state.passwordEdit = true;
        if (hasShowMenu(item()))
            state.hasPopup = true;
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleQuickItem::actionNames();
        if (hasShowMenu(item()))
            names << showMenuAction();
        if (item()->inherits("QQuickAbstractButton") && !names.contains(pressAction()))
            names.prepend(pressAction()); // a tab offers none of its own
        names.removeDuplicates();         // Qt lists "press" twice for a button that handles it in QML
        return names;
    }

    void doAction(const QString &name) override {
        if (name == showMenuAction() && hasShowMenu(item())) {
            QMetaObject::invokeMethod(item(), "accessibleShowMenu");
            return;
        }
        // Qt 6.4 leaves a control button's press to a QML handler, and without one it does nothing
        // (the title bar's buttons, a button box's): the press does what a click does.
        if (name == pressAction() && item()->inherits("QQuickAbstractButton")) {
            if (!item()->isEnabled())
                return;
            const bool staysChecked =
                item()->property("autoExclusive").toBool() && item()->property("checked").toBool();
            if (item()->property("checkable").toBool() && !staysChecked)
                QMetaObject::invokeMethod(item(), "toggle");
            QMetaObject::invokeMethod(item(), "clicked");
            return;
        }
        QAccessibleQuickItem::doAction(name);
    }

    void *interface_cast(QAccessible::InterfaceType t) override {
        // A password field's text interface holds its dots: Qt's own would read out the characters.
        if (t == QAccessible::TextInterface && isPassword(item()))
            return static_cast<QAccessibleTextInterface *>(&m_masked);
        if (t == QAccessible::EditableTextInterface)
            return isEditableText(item()) ? static_cast<QAccessibleEditableTextInterface *>(this) : nullptr;
        return QAccessibleQuickItem::interface_cast(t);
    }

  private:
    MaskedText m_masked;
    // A text field's own placeholder, or that of the control declared around it.
    QString placeholder(const QQuickItem *field) const {
        for (const QQuickItem *at : {static_cast<const QQuickItem *>(item()), field}) {
            const QString shown = at->property("placeholderText").toString();
            if (!shown.isEmpty())
                return shown;
        }
        return {};
    }
    void edit(int start, int end, const QString &text) {
        if (!isEditableText(item()))
            return;
        QQuickItem *field = editTarget(item());
        field->forceActiveFocus(); // as a person would click into it first
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, start), Q_ARG(int, end));
        if (text.isEmpty() && start != end) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &release);
            return;
        }
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(field, &typed);
    }
};

QAccessibleInterface *accessibleItemFactory(const QString &className, QObject *object) {
    // Qt asks every factory for each class of the object's chain, most derived first, and looks
    // for a plugin for every class no factory answers, reading the metadata of every plugin linked
    // in each time: about 0.1 ms per new QML type, which the first screen's dozen paid before its
    // first frame. The only other factory below QQuickItem is Qt Quick Templates' (a Page), so an
    // item is answered at its own class unless it is a Page, whose chain is left to reach
    // QQuickItem after that factory's turn. What an item declares is looked up when asked, since an
    // interface may be made before the item's bindings have run.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    const bool ownClass = className == QLatin1String(item->metaObject()->className());
    if (ownClass ? item->inherits("QQuickPage") : className != QLatin1String("QQuickItem"))
        return nullptr;
    if (hasValue(item) && !item->findChild<ValueRelay *>(QString(), Qt::FindDirectChildrenOnly))
        new ValueRelay(item);
    return new AccessibleItem(item);
}
} // namespace

void installAccessibleItems() {
    // Factories are asked newest first: ours goes (back) on top of Qt Quick's.
    QAccessible::removeFactory(accessibleItemFactory);
    QAccessible::installFactory(accessibleItemFactory);
}

#include "AccessibleItems.moc"
