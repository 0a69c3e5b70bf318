#pragma once
// A host that speaks just enough of MySQL's protocol to hold the bridge's client library where a strange
// or hostile database would: it trickles its greeting a byte at a time and never finishes it, or it
// greets properly and then asks the client to switch to the clear-text password method. It records
// everything a client sends.

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class FakeMysqlHost : public QObject {
  public:
    enum class Mode { Trickle, AskForClearText };

    explicit FakeMysqlHost(Mode mode) : m_mode(mode) {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    [[nodiscard]] bool listening() const { return m_server.isListening(); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] int accepted() const { return m_accepted; }
    /// Clients still connected.
    [[nodiscard]] int open() const {
        int n = 0;
        for (const auto &socket : m_sockets)
            n += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return n;
    }
    [[nodiscard]] const QByteArray &received() const { return m_received; }
    void closeAll() {
        m_server.close();
        for (const auto &socket : m_sockets)
            if (socket)
                socket->abort();
    }

  private:
    static QByteArray packet(quint8 sequence, const QByteArray &payload) {
        QByteArray out;
        const auto size = quint32(payload.size());
        out += char(size & 0xff);
        out += char((size >> 8) & 0xff);
        out += char((size >> 16) & 0xff);
        out += char(sequence);
        return out + payload;
    }
    static QByteArray le(quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xff);
        return out;
    }
    static QByteArray greeting() {
        // Protocol 41, secure connection, plugin auth, connect with a database; no TLS offered.
        const quint32 capabilities = 0x0001 | 0x0008 | 0x0200 | 0x2000 | 0x8000 | 0x00080000;
        QByteArray g;
        g += char(10);
        g += QByteArray("8.0.0-fake") + '\0';
        g += le(7, 4);
        g += QByteArray("abcdefgh") + '\0';
        g += le(capabilities & 0xffff, 2);
        g += char(0x21);
        g += le(2, 2);
        g += le(capabilities >> 16, 2);
        g += char(21);
        g += QByteArray(10, '\0');
        g += QByteArray("ijklmnopqrst") + '\0';
        g += QByteArray("mysql_native_password") + '\0';
        return packet(0, g);
    }

    void serve(QTcpSocket *socket) {
        ++m_accepted;
        m_sockets.append(socket);
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray bytes = socket->readAll();
            m_received += bytes;
            if (m_mode == Mode::AskForClearText && !m_switched) {
                m_switched = true; // the client's answer to the greeting: ask for the password as it is
                socket->write(packet(2, QByteArray("\xfemysql_clear_password", 21) + '\0'));
            }
        });
        if (m_mode == Mode::AskForClearText) {
            socket->write(greeting());
            return;
        }
        // A greeting said to be 64 KiB long, one byte every 50 ms: each wait of the client's is short,
        // the whole never ends.
        auto *tick = new QTimer(socket);
        connect(tick, &QTimer::timeout, socket, [socket, sent = 0]() mutable {
            static const QByteArray head("\xff\xff\x00\x00\x0a", 5);
            socket->write(sent < head.size() ? head.mid(sent, 1) : QByteArray("x"));
            ++sent;
        });
        tick->start(50);
    }

    Mode m_mode;
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QByteArray m_received;
    int m_accepted = 0;
    bool m_switched = false;
};
