#include "session/ServerTrustPrompt.h"

#include <QUrl>
#include <qcorosignal.h>

ServerTrustPrompt::ServerTrustPrompt(QObject *parent) : QObject(parent) {}

bool ServerTrustPrompt::canAsk(const CertificateRefusal &refusal) {
    return refusal.kind != CertificateRefusal::Kind::Unusable && !refusal.presented.isEmpty() &&
           !refusal.origin.isEmpty();
}

QString ServerTrustPrompt::heading() const {
    return identityChanged() ? QStringLiteral("This server's identity has changed")
                             : QStringLiteral("Check this server's identity");
}

QString ServerTrustPrompt::message() const {
    if (identityChanged())
        return m_refusal.text();
    return QStringLiteral("This PC has not connected to this server before. Its connection is encrypted "
                          "with the certificate below; make sure it is your paging server's before you "
                          "trust it.");
}

QString ServerTrustPrompt::fingerprintLabel() const {
    return identityChanged() ? QStringLiteral("Presented now (SHA-256)")
                             : QStringLiteral("Certificate fingerprint (SHA-256)");
}

QString ServerTrustPrompt::previousFingerprint() const {
    return identityChanged() ? ServerTrust::grouped(m_refusal.pinned) : QString();
}

QString ServerTrustPrompt::previousLabel() {
    return QStringLiteral("Trusted until now (SHA-256)");
}

QString ServerTrustPrompt::checkHint() const {
    if (identityChanged())
        return QStringLiteral(
            "Trust the new certificate only if you are the administrator and know it was replaced: compare "
            "it with the fingerprint the paging server prints when it starts. Otherwise choose Don't "
            "Connect and tell your administrator.");
    return QStringLiteral(
        "Compare it, group by group, with the fingerprint the paging server prints when it "
        "starts (\"TLS certificate fingerprint\"), or ask your administrator. Trust it only "
        "when they are the same.");
}

QString ServerTrustPrompt::question() {
    return QStringLiteral("Trust this server?");
}

QString ServerTrustPrompt::trustLabel() const {
    return identityChanged() ? QStringLiteral("Trust New Certificate") : QStringLiteral("Trust This Server");
}

QString ServerTrustPrompt::declineLabel() const {
    return identityChanged() ? QStringLiteral("Don't Connect") : QStringLiteral("Don't Trust");
}

QString ServerTrustPrompt::declinedText(const CertificateRefusal &refusal) {
    if (refusal.kind == CertificateRefusal::Kind::Unknown)
        return QStringLiteral(
            "Not connected: this server's certificate was not trusted, and nothing was sent "
            "to it. Connect again to check its fingerprint.");
    return refusal.text();
}

void ServerTrustPrompt::offer(const CertificateRefusal &refusal, const QString &serverName) {
    m_refusal = refusal;
    m_serverName = serverName.isEmpty() ? QUrl(refusal.origin).host() : serverName;
    m_open = true;
    Q_EMIT changed();
}

QCoro::Task<bool> ServerTrustPrompt::ask(CertificateRefusal refusal, QString serverName) {
    offer(refusal, serverName);
    co_return co_await qCoro(this, &ServerTrustPrompt::answered);
}

void ServerTrustPrompt::close(bool trusted) {
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT changed();
    Q_EMIT answered(trusted);
}

void ServerTrustPrompt::trust() {
    if (!m_open)
        return;
    ServerTrust::pin(m_refusal.origin, m_refusal.presented);
    close(true);
}

void ServerTrustPrompt::decline() {
    close(false);
}

void ServerTrustPrompt::withdraw() {
    close(false);
}
