#pragma once

#include "core/TimeContext.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

/// @brief The dashboard's client update: the maker's version manifest and its banner, the paging
/// server's update offer and its strip, and the download, signature check and hand-over to the
/// installer behind "Update App". Nothing runs unless its signature is verified; a failed update
/// leaves the client as it was, with the offer kept.
class UpdateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The manifest banner: "Mendora v{version} is available", the notes and the download address.
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerNotes READ bannerNotes NOTIFY bannerChanged)
    /// The server's offer, shown as the update strip while it is held.
    Q_PROPERTY(bool hasOffer READ hasOffer NOTIFY offerChanged)
    Q_PROPERTY(QString offerTitle READ offerTitle NOTIFY offerChanged)
    /// The download dialog: open while the update runs, its status line and its bar.
    Q_PROPERTY(bool installing READ installing NOTIFY installingChanged)
    Q_PROPERTY(QString installStatus READ installStatus NOTIFY progressChanged)
    /// 0 to 1; the bar runs without a value while this is 0.
    Q_PROPERTY(double installFraction READ installFraction NOTIFY progressChanged)

  public:
    explicit UpdateController(QObject *parent = nullptr);
    ~UpdateController() override;

    /// Where the version manifest is read; the fallback download address is its folder's "download".
    void setManifestUrl(const QUrl &url) { m_manifestUrl = url; }
    /// The manifest address of controllers made from now on (the build's, unless a test changes it).
    static void setDefaultManifestUrl(const QUrl &url);
    [[nodiscard]] QUrl fallbackDownloadUrl() const;
    /// The folder under which each update makes a fresh folder of its own, with a random name, for
    /// its installer and launcher (the system's temporary folder).
    void setTempFolder(const QString &folder) { m_tempFolder = folder; }
    /// The last update's installer and launcher, in its own folder; empty before any.
    [[nodiscard]] QString installerPath() const;
    [[nodiscard]] QString launcherPath() const;

    /// The dashboard opened: the manifest is checked once, a few seconds later.
    void open(const TimeContext &time);
    /// As open(time), on the clock and timings of the QML engine that made this.
    Q_INVOKABLE void open();
    /// The dashboard closed: the banner and the offer go; a check still waiting ends unseen.
    Q_INVOKABLE void close();

    [[nodiscard]] bool bannerVisible() const { return m_bannerVisible; }
    [[nodiscard]] QString bannerTitle() const;
    [[nodiscard]] QString bannerNotes() const { return m_bannerNotes; }
    [[nodiscard]] QString bannerUrl() const { return m_bannerUrl; }
    [[nodiscard]] bool hasOffer() const { return !m_offer.isEmpty(); }
    [[nodiscard]] QString offerTitle() const;
    [[nodiscard]] bool installing() const { return m_installing; }
    [[nodiscard]] QString installStatus() const { return m_status; }
    [[nodiscard]] double installFraction() const { return m_fraction; }

    QCoro::Task<> checkForUpdate();
    void showUpdateBanner(const QString &version, const QString &downloadUrl, const QString &notes);
    /// The banner's "Later".
    Q_INVOKABLE void dismissBanner();
    /// The banner's "Download": the address goes to the clipboard.
    Q_INVOKABLE void copyDownloadLink();

    /// An UPDATE_AVAILABLE event (JSON text) replaces the offer held; one whose version is not newer
    /// than this build is ignored.
    void setOffer(const QByteArray &event);
    /// As setOffer, for QML.
    Q_INVOKABLE void receiveOffer(const QString &event) { setOffer(event.toUtf8()); }
    /// The strip's "Later".
    Q_INVOKABLE void clearOffer();
    /// The strip's "Update App".
    Q_INVOKABLE void updateApp();
    QCoro::Task<> installClientUpdate(QByteArray offer);

  Q_SIGNALS:
    void bannerChanged();
    void offerChanged();
    void installingChanged();
    void progressChanged();
    void snack(const QString &text, const QColor &color, int durationMs);
    /// The manifest check has ended, whatever its outcome.
    void checkFinished();
    /// An update flow ended without the program ending (failed, or verified where nothing installs).
    void installFinished();

  private:
    /// Streams the installer into a fresh folder of its own (see installerPath); the error text, or empty.
    QCoro::Task<QString> downloadInstaller(QUrl url);
    /// Writes and starts the launcher, then ends the program; returns only the error when it could not.
    QCoro::Task<QString> handOver(QString installer);
    void setProgress(const QString &status, double fraction);
    void setInstalling(bool installing);

    TimeContext m_time;
    bool m_open = false;
    /// Counts dashboard openings, so a check started by an earlier one stays silent.
    int m_generation = 0;
    QUrl m_manifestUrl;
    QString m_tempFolder;
    /// The folder of the last update's installer and launcher.
    QString m_attemptFolder;

    bool m_bannerVisible = false;
    QString m_bannerVersion, m_bannerNotes, m_bannerUrl;

    QByteArray m_offer;
    bool m_installing = false;
    QString m_status;
    double m_fraction = 0;
    /// The dialog's figures are redrawn on this beat while bytes arrive, not once per chunk.
    QTimer m_redraw;
    bool m_progressDirty = false;
};
