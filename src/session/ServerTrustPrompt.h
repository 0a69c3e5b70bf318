#pragma once

#include "net/ServerTrust.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// @brief The "Trust this server?" question about a certificate this PC does not trust for its
/// address (ServerTrustDialog.qml draws it): the server's name, its address and the fingerprint,
/// and, when another fingerprint was trusted there, both. Trusting pins the presented fingerprint
/// for that address; declining keeps nothing.
class ServerTrustPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the controllers of the screens that ask")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    /// The address trusted another certificate until now.
    Q_PROPERTY(bool identityChanged READ identityChanged NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString serverName READ serverName NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    /// The presented certificate's fingerprint in lines of eight pairs.
    Q_PROPERTY(QString fingerprint READ fingerprint NOTIFY changed)
    Q_PROPERTY(QString fingerprintLabel READ fingerprintLabel NOTIFY changed)
    /// The fingerprint trusted until now, in lines of eight pairs; "" unless the identity changed.
    Q_PROPERTY(QString previousFingerprint READ previousFingerprint NOTIFY changed)
    Q_PROPERTY(QString previousLabel READ previousLabel CONSTANT)
    Q_PROPERTY(QString checkHint READ checkHint NOTIFY changed)
    Q_PROPERTY(QString question READ question CONSTANT)
    Q_PROPERTY(QString trustLabel READ trustLabel NOTIFY changed)
    Q_PROPERTY(QString declineLabel READ declineLabel NOTIFY changed)

  public:
    explicit ServerTrustPrompt(QObject *parent = nullptr);

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] bool identityChanged() const { return m_refusal.kind == CertificateRefusal::Kind::Changed; }
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] QString serverName() const { return m_serverName; }
    [[nodiscard]] QString address() const { return m_refusal.origin; }
    [[nodiscard]] QString fingerprint() const { return ServerTrust::grouped(m_refusal.presented); }
    [[nodiscard]] QString fingerprintLabel() const;
    [[nodiscard]] QString previousFingerprint() const;
    [[nodiscard]] static QString previousLabel();
    [[nodiscard]] QString checkHint() const;
    [[nodiscard]] static QString question();
    [[nodiscard]] QString trustLabel() const;
    [[nodiscard]] QString declineLabel() const;

    /// The text of a refusal the user declined, for the screen that asked.
    [[nodiscard]] static QString declinedText(const CertificateRefusal &refusal);
    /// Whether a refusal is one this question can answer (a certificate unknown here, or changed).
    [[nodiscard]] static bool canAsk(const CertificateRefusal &refusal);

    /// Opens the question; the server is called by this name ("" gives the address's host).
    void offer(const CertificateRefusal &refusal, const QString &serverName);
    /// Opens the question and completes with the answer: true when the certificate is now trusted.
    QCoro::Task<bool> ask(CertificateRefusal refusal, QString serverName);
    /// Closes it unanswered (the screen is going): counts as declined.
    void withdraw();

    /// "Trust …": the presented fingerprint is pinned for the address, and the question closes.
    Q_INVOKABLE void trust();
    /// "Don't …", Escape: nothing is kept.
    Q_INVOKABLE void decline();

  Q_SIGNALS:
    void changed();
    void answered(bool trusted);

  private:
    void close(bool trusted);
    bool m_open = false;
    CertificateRefusal m_refusal;
    QString m_serverName;
};
