#include "platform/NativeWindow.h"

#include <QRegularExpression>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include "platform/win/NativeWin.h"
#endif

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace NativeWindow {

// "Build 19045" gives true and "Build 22000", the first Windows 11 build, gives false. Text
// without a build, or with a number too large for 64 bits, leaves 0 and gives false.
bool detectWin10(const QString &versionText) {
    static const QRegularExpression pattern(QStringLiteral("Build (\\d+)"));
    const QRegularExpressionMatch match = pattern.match(versionText);
    qint64 build = 0;
    if (match.hasMatch()) {
        bool ok = false;
        build = match.captured(1).toLongLong(&ok);
        if (!ok)
            build = 0;
    }
    return build >= 1 && build <= 21999;
}

QString osVersionText() {
#ifdef Q_OS_WIN
    // kernelVersion() is "10.0.19045": the build is its third part.
    const QStringList parts = QSysInfo::kernelVersion().split(u'.');
    // With fewer than three parts the text ends in "(Build )", which detectWin10 does not match.
    const QString build = parts.size() >= 3 ? parts.at(2) : QString();
    return QStringLiteral("\"%1\" %2 (Build %3)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::productVersion(), build);
#else
    return QStringLiteral("%1 %2").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
#endif
}

bool isWin10() {
    // Worked out once, as the system's version cannot change while the program runs.
    static const bool value = detectWin10(osVersionText());
    return value;
}

#ifdef Q_OS_WIN
namespace {
bool bound = false;
void *_hwnd = nullptr;
} // namespace

void initWinApi() {
    // The native layer binds dwmapi itself, on first use; user32 is always there.
    bound = true;
}

bool hasForegroundWindowFunction() {
    return bound;
}

void captureForegroundWindow() {
    if (bound)
        _hwnd = mendora::win::foregroundWindow();
}

// Keeps the first handle found; while there is none, each call tries again.
void captureForegroundWindowOnce() {
    if (!_hwnd)
        captureForegroundWindow();
}

void applyTitleBarTheme() {
    if (!bound || !_hwnd)
        return;
    mendora::win::applyCaptionColours(_hwnd, kCaptionColorRef, kCaptionTextColorRef);
}
#else
void initWinApi() {}
bool hasForegroundWindowFunction() {
    return false;
}
void captureForegroundWindow() {}
void captureForegroundWindowOnce() {}
void applyTitleBarTheme() {}
#endif

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
namespace {
// The 0 lets the server create an atom it does not know yet, so XCB_ATOM_NONE here means that no
// reply came. The reply is the caller's to free, and freeing null is harmless.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
} // namespace

void setSkipTaskbar(QWindow *window, bool on) {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return; // not on X11: the tool-window flag does it
    xcb_connection_t *c = x11->connection();
    // winId() creates the native window if there is none yet, so the property below has something
    // to be set on.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = internAtom(c, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    if (window->isVisible()) {
        // A mapped window: the window manager owns its state and changes it on request.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = state;
        event.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        event.data.data32[1] = skipTaskbar;
        event.data.data32[2] = skipPager;
        event.data.data32[3] = 1; // from an application
        // The request goes to the root window, where the window manager listens for it, not to the
        // window itself.
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        // Not mapped yet: the property itself, which Qt merges with its own states when it maps.
        const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64);
        // The 64 in the request counts 32-bit units, so up to 64 atoms are read.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
        QList<xcb_atom_t> atoms;
        // An unset property comes back with another type and format, and the list then starts
        // empty.
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            // The length is in bytes: 12 bytes are 3 atoms. Both skip atoms are dropped first, so
            // switching on twice adds no duplicates and switching off only has to leave them out.
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                if (values[i] != skipTaskbar && values[i] != skipPager)
                    atoms << values[i];
        }
        std::free(reply);
        if (on)
            atoms << skipTaskbar << skipPager;
        // Replaces the whole property, which is why the other states were read and kept above.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.constData());
    }
    // xcb buffers its requests; without this the change could wait until something else is sent.
    xcb_flush(c);
}
#else
void setSkipTaskbar(QWindow *, bool) {}
#endif

} // namespace NativeWindow
