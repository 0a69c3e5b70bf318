#include "update/UpdateController.h"

#include "core/Spawn.h"
#include "core/Vendor.h"
#include "net/HttpClient.h"
#include "ui/QmlTimeContext.h"
#include "update/CodeSignature.h"
#include "update/InstallerLauncher.h"
#include "update/LauncherScript.h"
#include "update/UpdateVersion.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <qcorotimer.h>

#include <nlohmann/json.hpp>
#include <optional>

namespace {
using Json = nlohmann::json;

const QColor kBannerGreen(0xFF1A3A1Au);
const QColor kErrorRed(0xFFC62828u);

/// A text member: its text, or the fallback when it is null or absent. Any other type throws.
QString textOr(const Json &object, const char *key, const QString &fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

/// The offer as the dashboard holds it; an unreadable one reads as empty.
Json offerObject(const QByteArray &text) {
    Json offer = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    return offer.is_object() ? offer : Json::object();
}

/// An offer's text member; nullopt when it is absent or not text.
std::optional<QString> offerText(const Json &offer, const char *key) {
    const auto it = offer.find(key);
    if (it == offer.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

/// "{x}" megabytes with one decimal.
QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

QUrl &defaultManifestUrl() {
    static QUrl url(QStringLiteral(MENDORA_UPDATE_MANIFEST_URL));
    return url;
}

QCoro::Task<> wait(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}
} // namespace

UpdateController::UpdateController(QObject *parent)
    : QObject(parent), m_manifestUrl(defaultManifestUrl()), m_tempFolder(QDir::tempPath()) {
    connect(&m_redraw, &QTimer::timeout, this, [this] {
        if (m_progressDirty) {
            m_progressDirty = false;
            Q_EMIT progressChanged();
        }
    });
}

UpdateController::~UpdateController() = default;

void UpdateController::setDefaultManifestUrl(const QUrl &url) {
    defaultManifestUrl() = url;
}

QUrl UpdateController::fallbackDownloadUrl() const {
    return m_manifestUrl.resolved(QUrl(QStringLiteral("download")));
}

namespace {
const QString kInstallerName = QStringLiteral("md_client_update.exe");
const QString kLauncherName = QStringLiteral("md_client_launcher.bat");
} // namespace

QString UpdateController::installerPath() const {
    return m_attemptFolder.isEmpty()
               ? QString()
               : QDir::toNativeSeparators(QDir(m_attemptFolder).filePath(kInstallerName));
}

QString UpdateController::launcherPath() const {
    return m_attemptFolder.isEmpty()
               ? QString()
               : QDir::toNativeSeparators(QDir(m_attemptFolder).filePath(kLauncherName));
}

void UpdateController::open(const TimeContext &time) {
    if (m_open)
        return;
    m_time = time;
    m_open = true;
    ++m_generation;
    spawn(checkForUpdate());
}

void UpdateController::open() {
    open(QmlTimeContext::of(this));
}

void UpdateController::close() {
    if (!m_open)
        return;
    m_open = false;
    ++m_generation;
    if (m_bannerVisible) {
        m_bannerVisible = false;
        Q_EMIT bannerChanged();
    }
    if (!m_offer.isEmpty()) {
        m_offer.clear();
        Q_EMIT offerChanged();
    }
}

QCoro::Task<> UpdateController::checkForUpdate() {
    QPointer<UpdateController> self(this);
    const auto finished = qScopeGuard([&self] {
        if (self)
            Q_EMIT self->checkFinished();
    });
    const int generation = m_generation;
    const auto stillOpen = [&] { return self && self->m_open && self->m_generation == generation; };
    co_await wait(m_time.timings.updateCheckDelay);
    if (!stillOpen())
        co_return;
    HttpRequest request;
    request.url = m_manifestUrl;
    request.deadline = m_time.timings.updateCheckDeadline;
    request.maxBody = 64 * 1024;
    request.followRedirects = true;
    const HttpResponse response = co_await HttpClient::instance().send(std::move(request));
    if (!stillOpen() || response.status != 200)
        co_return;
    // Every failure from here on is silent: no banner.
    const Json manifest = Json::parse(response.body.constData(),
                                      response.body.constData() + response.body.size(), nullptr, false);
    if (!manifest.is_object())
        co_return;
    try {
        const QString version = textOr(manifest, "version", QString());
        if (version.isEmpty() || version == UpdateVersion::current() || !UpdateVersion::isNewer(version))
            co_return;
        const QString url = textOr(manifest, "download_url", fallbackDownloadUrl().toString());
        const QString notes = textOr(manifest, "notes", QString());
        showUpdateBanner(version, url, notes);
    } catch (const Json::exception &) {
        co_return; // a member of the wrong type
    }
}

void UpdateController::showUpdateBanner(const QString &version, const QString &downloadUrl,
                                        const QString &notes) {
    if (!m_open)
        return;
    m_bannerVersion = version;
    m_bannerUrl = downloadUrl;
    m_bannerNotes = notes;
    m_bannerVisible = true;
    Q_EMIT bannerChanged();
}

QString UpdateController::bannerTitle() const {
    return QStringLiteral("Mendora v%1 is available").arg(m_bannerVersion);
}

void UpdateController::dismissBanner() {
    if (!m_bannerVisible)
        return;
    m_bannerVisible = false;
    Q_EMIT bannerChanged();
}

void UpdateController::copyDownloadLink() {
    if (!m_bannerVisible)
        return;
    dismissBanner();
    QGuiApplication::clipboard()->setText(m_bannerUrl);
    Q_EMIT snack(QStringLiteral("Download link copied: %1").arg(m_bannerUrl), kBannerGreen,
                 int(m_time.timings.snackDuration.count()));
}

void UpdateController::setOffer(const QByteArray &event) {
    if (!m_open || event.isEmpty())
        return;
    // Only forward: an offer of this version or an older one (or of none) is never shown.
    if (!UpdateVersion::isNewer(offerText(offerObject(event), "version").value_or(QString())))
        return;
    m_offer = event;
    Q_EMIT offerChanged();
}

void UpdateController::clearOffer() {
    if (m_offer.isEmpty())
        return;
    m_offer.clear();
    Q_EMIT offerChanged();
}

QString UpdateController::offerTitle() const {
    if (m_offer.isEmpty())
        return {};
    const Json offer = offerObject(m_offer);
    const QString version = offerText(offer, "version").value_or(QStringLiteral("?"));
    const QString notes = offerText(offer, "notes").value_or(QString());
    QString title = QStringLiteral("Update v%1 available").arg(version);
    if (!notes.isEmpty())
        title += QStringLiteral(" — ") + notes;
    return title;
}

void UpdateController::updateApp() {
    if (!m_offer.isEmpty())
        spawn(installClientUpdate(m_offer));
}

void UpdateController::setProgress(const QString &status, double fraction) {
    m_status = status;
    m_fraction = fraction;
    m_progressDirty = m_redraw.isActive(); // while bytes arrive, the redraw beat shows it
    if (!m_progressDirty)
        Q_EMIT progressChanged();
}

void UpdateController::setInstalling(bool installing) {
    if (m_installing == installing)
        return;
    m_installing = installing;
    Q_EMIT installingChanged();
}

QCoro::Task<> UpdateController::installClientUpdate(QByteArray offerEvent) {
    const Json offer = offerObject(offerEvent);
    const QString address = offerText(offer, "client_url").value_or(QString());
    if (address.isEmpty() || m_installing ||
        !UpdateVersion::isNewer(offerText(offer, "version").value_or(QString())))
        co_return;
    QPointer<UpdateController> self(this);
    setProgress(QStringLiteral("Connecting..."), 0);
    setInstalling(true);

    InstallerLauncher &launcher = InstallerLauncher::current();
    QString error = co_await downloadInstaller(QUrl(address, QUrl::StrictMode));
    if (!self)
        co_return;
    const QString installer = installerPath();
    if (error.isEmpty()) {
        // Held unchangeable before the check, and until the launcher that runs it has ended.
        error = launcher.holdInstaller(installer);
        if (error.isEmpty())
            error = co_await CodeSignatureCheck::current().verify(installer);
        if (!self)
            co_return;
    }
    if (error.isEmpty() && !InstallerLauncher::current().runsInstallers()) {
        // Nothing here runs a Windows installer: the verified file is kept for the practice's PCs.
        launcher.releaseInstaller();
        setInstalling(false);
        Q_EMIT snack(QStringLiteral("Installer verified: %1").arg(installer), kBannerGreen,
                     int(m_time.timings.updateErrorSnack.count()));
        Q_EMIT installFinished();
        co_return;
    }
    if (error.isEmpty()) {
        error = co_await handOver(installer);
        if (!self || error.isEmpty())
            co_return; // the program is ending
    }
    // Nothing of a failed update is left to run: its folder goes, partial file and all.
    launcher.releaseInstaller();
    if (!m_attemptFolder.isEmpty())
        QDir(m_attemptFolder).removeRecursively();
    setInstalling(false);
    Q_EMIT snack(QStringLiteral("Update error: %1").arg(error), kErrorRed,
                 int(m_time.timings.updateErrorSnack.count()));
    Q_EMIT installFinished();
}

QCoro::Task<QString> UpdateController::downloadInstaller(QUrl url) {
    QPointer<UpdateController> self(this);
    m_attemptFolder.clear();
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        co_return QStringLiteral("The installer address is not valid: %1").arg(url.toString());
    // Anyone between the client and the server could hand over a plain download.
    if (url.scheme() != QLatin1String("https"))
        co_return QStringLiteral("the installer address is not secure: %1").arg(url.toString());

    // A folder of this update's own, its name random and its rights the user's alone, so nothing
    // left in the temporary folder, nor anyone guessing the name, can stand in for the installer.
    QTemporaryDir folder(QDir(m_tempFolder).filePath(QStringLiteral("mendora-update-XXXXXX")));
    if (!folder.isValid())
        co_return QStringLiteral("Cannot write %1: %2")
            .arg(QDir::toNativeSeparators(m_tempFolder), folder.errorString());
    folder.setAutoRemove(false);
    m_attemptFolder = folder.path();
    const QString installer = installerPath();

    // Every chunk is written as it arrives.
    QFile file(installer);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return QStringLiteral("Cannot write %1: %2").arg(installer, file.errorString());
    HttpRequest request;
    request.url = url;
    request.deadline = m_time.timings.updateStall;
    request.followRedirects = true;
    m_redraw.start(m_time.timings.updateProgressRedraw);
    const HttpResponse response = co_await HttpClient::instance().download(
        std::move(request), &file, [this](qint64 received, qint64 total) {
            if (total > 0)
                setProgress(
                    QStringLiteral("Downloading... %1 MB / %2 MB").arg(megabytes(received), megabytes(total)),
                    std::min(1.0, double(received) / double(total)));
            else
                setProgress(QStringLiteral("Downloading... %1 MB").arg(megabytes(received)), 0);
        });
    if (!self)
        co_return QString();
    m_redraw.stop();
    if (m_progressDirty) {
        m_progressDirty = false;
        Q_EMIT progressChanged();
    }
    // The answer's status is not looked at: the signature check refuses anything but the installer.
    if (!response.answered())
        co_return response.error;
    const bool flushed = file.flush();
    file.close();
    if (!flushed || file.error() != QFileDevice::NoError)
        co_return QStringLiteral("Cannot write %1: %2").arg(installer, file.errorString());
    co_return QString();
}

QCoro::Task<QString> UpdateController::handOver(QString installer) {
    QPointer<UpdateController> self(this);
    setProgress(QStringLiteral("Download complete. Closing app to install..."), 1);
    co_await wait(m_time.timings.updateCompleteLook);
    if (!self)
        co_return QString();
    const QString script = launcherPath();
    QSaveFile scriptFile(script);
    // The script is UTF-8 and says so to cmd.exe; a plain short name, where Windows has one, besides.
    InstallerLauncher &launcher = InstallerLauncher::current();
    const QByteArray text = LauncherScript::text(launcher.scriptPath(installer));
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(text) < 0 || !scriptFile.commit())
        co_return QStringLiteral("Cannot write %1: %2").arg(script, scriptFile.errorString());
    // cmd.exe from the system folder only, started in the update's folder so the script is named
    // without any path.
    const QString system = launcher.systemFolder();
    if (system.isEmpty() ||
        !launcher.startDetached(LauncherScript::cmdPath(system), LauncherScript::cmdArguments(kLauncherName),
                                m_attemptFolder))
        co_return QStringLiteral("Cannot start the installer's launcher");
    launcher.quit();
    co_return QString();
}
