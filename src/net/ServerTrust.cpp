#include "net/ServerTrust.h"

#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "json/CertificateFingerprint.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
QJsonObject storedPins() {
    const QString text = Preferences::instance().getString(PrefKeys::serverCertificatePins);
    return QJsonDocument::fromJson(text.toUtf8()).object(); // anything else reads as no pins
}
} // namespace

QString CertificateRefusal::text() const {
    switch (kind) {
        case Kind::Unknown:
            return QStringLiteral("This PC does not trust this server's certificate yet, so nothing was sent "
                                  "to it. Check its fingerprint and confirm it to connect.");
        case Kind::Changed:
            return QStringLiteral(
                "This server's identity has changed: its certificate is not the one this PC trusted, so "
                "nothing was sent to it. An administrator must confirm the new fingerprint before this PC "
                "connects again.");
        case Kind::Unusable:
            break;
    }
    return QStringLiteral("The server's certificate cannot be used, so nothing was sent to it: %1")
        .arg(reason);
}

ServerTrust &ServerTrust::instance() {
    static ServerTrust trust;
    return trust;
}

bool ServerTrust::isPinnable(QSslError::SslError error) {
    switch (error) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::HostNameMismatch:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return true;
        default: // expired, not yet valid, revoked, a bad signature…: not even a pin takes those
            return false;
    }
}

ServerTrust::Verdict ServerTrust::judge(const QList<QSslError> &errors,
                                        const QList<QSslCertificate> &presented, const QString &pinned) {
    if (errors.isEmpty())
        return Verdict::Take;
    if (presented.isEmpty() || presented.front().isNull())
        return Verdict::Unusable;
    const bool onlyUnvouched = std::all_of(errors.begin(), errors.end(), [&presented](const QSslError &e) {
        return !e.certificate().isNull() && presented.contains(e.certificate()) && isPinnable(e.error());
    });
    if (!onlyUnvouched)
        return Verdict::Unusable;
    if (pinned.isEmpty())
        return Verdict::Unknown;
    // The pin is of the server's own certificate: whoever completes the handshake holds its key.
    return CertificateFingerprint::ofDer(presented.front().toDer()) == pinned ? Verdict::Take
                                                                              : Verdict::Changed;
}

QString ServerTrust::originOf(const QUrl &url) {
    QString scheme = url.scheme().toLower();
    if (scheme == u"wss")
        scheme = QStringLiteral("https");
    else if (scheme == u"ws")
        scheme = QStringLiteral("http");
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return {};
    const int port = url.port(scheme == u"https" ? 443 : 80);
    return QStringLiteral("%1://%2:%3")
        .arg(scheme, host.contains(u':') ? u'[' + host + u']' : host)
        .arg(port);
}

QString ServerTrust::pinned(const QString &origin) {
    return storedPins().value(origin).toString();
}

void ServerTrust::pin(const QString &origin, const QString &fingerprint) {
    QJsonObject pins = storedPins();
    pins.insert(origin, fingerprint);
    Preferences &prefs = Preferences::instance();
    prefs.setString(PrefKeys::serverCertificatePins,
                    QString::fromUtf8(QJsonDocument(pins).toJson(QJsonDocument::Compact)));
    prefs.sync(); // kept before anything goes out under it
}

QString ServerTrust::grouped(const QString &fingerprint) {
    const QStringList pairs = fingerprint.split(u':');
    QStringList lines;
    for (qsizetype at = 0; at < pairs.size(); at += 8)
        lines << pairs.mid(at, 8).join(u':');
    return lines.join(QStringLiteral(":\n"));
}

std::optional<CertificateRefusal> ServerTrust::check(const QUrl &url, const QList<QSslError> &errors,
                                                     const QList<QSslCertificate> &presented) {
    const QSslCertificate leaf = presented.isEmpty() ? QSslCertificate() : presented.front();
    const QString origin = originOf(url);
    const QString pin = pinned(origin);
    const Verdict verdict = judge(errors, presented, pin);
    if (verdict == Verdict::Take)
        return std::nullopt;
    CertificateRefusal refusal;
    refusal.kind = verdict == Verdict::Unknown   ? CertificateRefusal::Kind::Unknown
                   : verdict == Verdict::Changed ? CertificateRefusal::Kind::Changed
                                                 : CertificateRefusal::Kind::Unusable;
    refusal.origin = origin;
    refusal.presented = leaf.isNull() ? QString() : CertificateFingerprint::ofDer(leaf.toDer());
    refusal.pinned = pin;
    QStringList reasons;
    for (const QSslError &e : errors)
        if (!reasons.contains(e.errorString()))
            reasons << e.errorString();
    refusal.reason = reasons.join(QStringLiteral("; "));
    Q_EMIT refused(refusal);
    return refusal;
}
