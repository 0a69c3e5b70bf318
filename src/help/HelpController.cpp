#include "help/HelpController.h"

#include "core/Spawn.h"
#include "core/Vendor.h"
#include "platform/SystemOpener.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace {
/// Why opening the manual failed.
struct OpenFailure {
    QString description;
};
} // namespace

QString HelpController::email() {
    return QStringLiteral(MENDORA_SUPPORT_EMAIL);
}

QString HelpController::phone() {
    return QStringLiteral(MENDORA_SUPPORT_PHONE);
}

QString HelpController::website() {
    return QStringLiteral(MENDORA_VENDOR_WEBSITE);
}

QStringList HelpController::quickStart() {
    return {
        QStringLiteral(
            "Start the Mendora server on the practice's server PC. A new server prints a setup code."),
        QStringLiteral("Open the client and click Auto-Discover Server (or type the server's address), then "
                       "pick your practice's server."),
        QStringLiteral("On the sign-in screen, click Set up this practice: enter the setup code and choose "
                       "your administrator's name and PIN."),
        QStringLiteral(
            "In Practice Setup (title bar), add your rooms, alert types and staff with their PINs."),
        QStringLiteral("Staff sign in with their name, PIN and the room the PC stands in."),
        QStringLiteral("Tap any room card to send a page!")};
}

QUrl HelpController::onlineManualUrl() {
    QString site = website();
    // All trailing slashes go, so a site address ending in one or more of them still gets a single
    // slash before "help".
    while (site.endsWith(u'/'))
        site.chop(1);
    return QUrl(site + QStringLiteral("/help"));
}

QUrl HelpController::emailUrl() {
    return QUrl(QStringLiteral("mailto:") + email());
}

QUrl HelpController::phoneUrl() {
    // A telephone link carries the number without spaces.
    return QUrl(QStringLiteral("tel:") + QString(phone()).remove(u' '));
}

QUrl HelpController::websiteUrl() {
    return QUrl(website());
}

void HelpController::openLink(const QString &which) {
    // An unknown name gives an empty URL, which takes the same route as the others through
    // openUrl.
    const QUrl url = which == u"online"    ? onlineManualUrl()
                     : which == u"email"   ? emailUrl()
                     : which == u"phone"   ? phoneUrl()
                     : which == u"website" ? websiteUrl()
                                           : QUrl();
    spawn(openUrl(url));
}

void HelpController::openPdf() {
    spawn(_openPdf());
}

// The URL is taken by value because the coroutine can outlive the caller's variable once it
// suspends.
QCoro::Task<> HelpController::openUrl(QUrl url) {
    QPointer<HelpController> self(this);
    SystemOpener &opener = SystemOpener::current();
    // An address the system has no program for is left alone, without a word.
    if (co_await opener.canOpen(url))
        opener.open(url);
    if (self)
        Q_EMIT finished();
}

QCoro::Task<> HelpController::_openPdf() {
    QPointer<HelpController> self(this);
    QString failure;
    try {
        QFile asset(kManualResource);
        if (!asset.open(QIODevice::ReadOnly))
            throw OpenFailure{QStringLiteral("the manual is missing from this build")};
        const QByteArray bytes = asset.readAll();
        // A ":/" resource path exists only inside this process, so an outside viewer needs a real
        // file on disk.
        const QString path = QDir(QDir::tempPath()).filePath(kManualFileName);
        // Written whole and flushed before the viewer is asked to read it.
        QSaveFile file(path);
        // The order matters: commit() runs only after a full write and puts the finished file in
        // place under its final name. If any of the three steps fails, the error text comes from
        // the same QSaveFile.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw OpenFailure{file.errorString()};
        const QUrl url = QUrl::fromLocalFile(path);
        SystemOpener &opener = SystemOpener::current();
        const bool viewer = co_await opener.canOpen(url);
        // Here the viewer is not started once the controller is gone, unlike in openUrl, which
        // opens the link regardless and only withholds the signal.
        if (!self)
            co_return;
        if (!viewer)
            throw OpenFailure{QStringLiteral("No PDF viewer available.")};
        if (!opener.open(url))
            throw OpenFailure{QStringLiteral("the PDF viewer did not start")};
    } catch (const OpenFailure &f) {
        failure = f.description;
    }
    if (!self)
        co_return;
    // m_open may be read only after the check on self. A closed screen suppresses the message, but
    // finished() is still emitted.
    if (!failure.isEmpty() && m_open)
        Q_EMIT snack(QStringLiteral("Could not open PDF: ") + failure, QColor(0xFF323232u), 4000);
    Q_EMIT finished();
}
