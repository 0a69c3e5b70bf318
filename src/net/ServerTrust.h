#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <optional>

/// @brief Why a server's certificate was not taken for its address. The TLS handshake ended
/// there, before any byte of a request: nothing was sent, no PIN and no session.
struct CertificateRefusal {
    enum class Kind {
        Unknown, // no fingerprint is trusted for this address yet
        Changed, // another fingerprint is trusted for this address
        Unusable // no trust on first use can take it (expired, an error about another certificate)
    };
    Kind kind = Kind::Unknown;
    QString origin;    // the address it was refused for, "https://host:port"
    QString presented; // the fingerprint of the certificate the server presented ("" when none)
    QString pinned;    // the fingerprint trusted for the address until now (Changed)
    QString reason;    // what the TLS library said (Unusable)

    /// The sentence a screen shows for it.
    [[nodiscard]] QString text() const;
    friend bool operator==(const CertificateRefusal &, const CertificateRefusal &) = default;
};

/// @brief Which servers this PC trusts beyond the system's authorities: trust on first use. A
/// certificate the system trusts for the address raises no TLS error and needs nothing here. A
/// certificate it does not trust is taken only when its fingerprint (CertificateFingerprint) is the
/// one pinned for that address (scheme, host and port) in the settings, and only errors that concern
/// it (or the issuers the server sent with it) and say no more than that it is not vouched for are
/// ignored. Everything else ends the handshake, and the one instance reports it (refused) for the
/// screens to offer the fingerprint.
class ServerTrust : public QObject {
    Q_OBJECT

  public:
    static ServerTrust &instance();

    enum class Verdict {
        Take,    // no errors (the system trusts it), or only errors of the pinned certificate
        Unknown, // nothing pinned for the address
        Changed, // another certificate is pinned for the address
        Unusable
    };
    /// What a client does with a handshake's errors, given the chain the server presented (its own
    /// certificate first, then the issuers it sent) and the fingerprint pinned for its address (""
    /// when none). An error about a certificate outside that chain, or of a kind not pinnable, is
    /// never passed over.
    [[nodiscard]] static Verdict judge(const QList<QSslError> &errors,
                                       const QList<QSslCertificate> &presented, const QString &pinned);
    /// The errors trust on first use may pass over: the certificate is self-signed, its issuer is
    /// unknown or untrusted (a practice's own authority, say), or it names another host. Not an
    /// expired or revoked certificate, nor a bad signature.
    [[nodiscard]] static bool isPinnable(QSslError::SslError error);

    /// "scheme://host:port" of an address, the key a pin is kept under: wss:// counts as https://,
    /// ws:// as http://, a missing port is the scheme's own. Empty for an address without a host.
    [[nodiscard]] static QString originOf(const QUrl &url);

    /// The fingerprint trusted for this origin, "" when none.
    [[nodiscard]] static QString pinned(const QString &origin);
    /// Trusts this fingerprint for this origin from now on, in place of any other.
    static void pin(const QString &origin, const QString &fingerprint);

    /// The fingerprint in lines of eight pairs, as the trust dialog shows it: read one line after
    /// the other, the same text the server prints.
    [[nodiscard]] static QString grouped(const QString &fingerprint);

    /// Decides for a handshake with the server at url, given the chain it presented: none when it
    /// may go on (the caller then ignores exactly these errors), else the refusal, which is also
    /// reported (refused).
    std::optional<CertificateRefusal> check(const QUrl &url, const QList<QSslError> &errors,
                                            const QList<QSslCertificate> &presented);

  Q_SIGNALS:
    /// A request or the live link met a certificate it did not take.
    void refused(const CertificateRefusal &refusal);

  private:
    ServerTrust() = default;
};
