#pragma once

#include <QSslCertificate>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

/// @brief HTTPS in front of a plain test server on 127.0.0.1: each TLS connection is relayed byte
/// for byte to the server behind it, so a FakeHttpServer's routes answer https: addresses. Its
/// certificate, made at test time with openssl, is issued to 127.0.0.1; trust() makes this
/// process's HTTPS clients accept it.
class TlsFront : public QObject {
    Q_OBJECT
  public:
    explicit TlsFront(quint16 backendPort, QObject *parent = nullptr);

    /// False (see error()) when openssl or the listening socket failed.
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] const QString &error() const { return m_error; }
    /// "https://127.0.0.1:{port}".
    [[nodiscard]] QString baseUrl() const;
    /// Relays new connections to this port from now on.
    void setBackendPort(quint16 port) { m_backend = port; }
    /// Adds the certificate to the roots of every TLS connection this process opens from now on.
    void trust() const;

  private:
    void relay(class QSslSocket *client);

    quint16 m_backend;
    QTemporaryDir m_dir;
    QSslServer m_server;
    QSslCertificate m_certificate;
    bool m_started = false;
    QString m_error;
};
