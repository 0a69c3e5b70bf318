#include "CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mendora::server {

namespace {

bool parseListen(const QString &text, QHostAddress *address, quint16 *port) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    if (!address->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}

QString defaultDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

CommandLine::CommandLine()
    : m_listen(QStringLiteral("listen"),
               QStringLiteral("Address and port to listen on (default 0.0.0.0:8000)."),
               QStringLiteral("ADDR:PORT"), QStringLiteral("0.0.0.0:8000")),
      m_data(QStringLiteral("data"),
             QStringLiteral("Folder for the database, the admin token and the server's own certificate "
                            "(default: %1).")
                 .arg(defaultDataDir()),
             QStringLiteral("DIR")),
      m_demo(QStringLiteral("demo"),
             QStringLiteral("On first start, fill the empty database with a demo practice "
                            "(rooms, alert types, staff with PINs, two weeks of pages).")),
      m_ping(QStringLiteral("ping-seconds"),
             QStringLiteral("Seconds between keep-alive PINGs to clients, 1 to 60 (default 25)."),
             QStringLiteral("N"), QStringLiteral("25")),
      m_unauthenticated(
          QStringLiteral("allow-unauthenticated-changes"),
          QStringLiteral(
              "For older clients that send no session token: requests without one are served "
              "(paging, notes, statuses, history, analytics, the bridge, renaming) and live links "
              "that never sign in receive the board. Anyone on the network can then read and change "
              "the board; off by default.")),
      m_noDiscovery(QStringLiteral("no-discovery"),
                    QStringLiteral(
                        "Do not answer the clients' Auto-Discover queries (UDP, same port number as HTTP).")),
      m_name(QStringLiteral("name"),
             QStringLiteral(
                 "The name clients see when they discover this server (default: this PC's host name)."),
             QStringLiteral("NAME")),
      m_responsePause(
          QStringLiteral("on-my-way-pause"),
          QStringLiteral(
              "Seconds an \"On my way\" holds back the escalation of its page, 0 to 3600 (default 180)."),
          QStringLiteral("N"), QStringLiteral("180")),
      m_tls(QStringLiteral("tls"),
            QStringLiteral("Serve HTTPS and WSS even on a loopback address (on by default on any other).")),
      m_noTls(QStringLiteral("no-tls"),
              QStringLiteral(
                  "Serve plain HTTP and WS even on the network: PINs, session tokens, patient names and "
                  "chat then cross it readable by anyone on it.")),
      m_tlsCert(
          QStringLiteral("tls-cert"),
          QStringLiteral("The practice's own certificate (PEM, its issuers may follow it) instead of the "
                         "server's own; needs --tls-key."),
          QStringLiteral("FILE")),
      m_tlsKey(QStringLiteral("tls-key"),
               QStringLiteral("The private key of --tls-cert (PEM, without a passphrase)."),
               QStringLiteral("FILE")) {
    m_parser.setApplicationDescription(QStringLiteral(
        "Mendora paging server: the rooms board, paging, staff chat, history and analytics for the "
        "Mendora clients of a practice. HTTPS (or HTTP) and the live WebSocket (/ws) share one port."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOptions({m_listen, m_data, m_demo, m_ping, m_unauthenticated, m_noDiscovery, m_name,
                         m_responsePause, m_tls, m_noTls, m_tlsCert, m_tlsKey});
}

std::optional<StartOptions> CommandLine::read(QString *error) const {
    StartOptions start;
    if (!parseListen(m_parser.value(m_listen), &start.address, &start.port)) {
        *error = QStringLiteral("--listen wants ADDR:PORT, such as 0.0.0.0:8000");
        return std::nullopt;
    }
    bool ok = false;
    const int pingSeconds = m_parser.value(m_ping).toInt(&ok);
    if (!ok || pingSeconds < 1 || pingSeconds > 60) {
        // Clients give up on a link after 70 s of silence; the keep-alive must come well before.
        *error = QStringLiteral("--ping-seconds must be from 1 to 60");
        return std::nullopt;
    }
    const int pauseSeconds = m_parser.value(m_responsePause).toInt(&ok);
    if (!ok || pauseSeconds < 0 || pauseSeconds > 3600) {
        *error = QStringLiteral("--on-my-way-pause must be from 0 to 3600");
        return std::nullopt;
    }
    const bool tls = m_parser.isSet(m_tls);
    const bool noTls = m_parser.isSet(m_noTls);
    const bool ownCertificate = m_parser.isSet(m_tlsCert) || m_parser.isSet(m_tlsKey);
    if (tls && noTls) {
        *error = QStringLiteral("--tls and --no-tls cannot both be given");
        return std::nullopt;
    }
    if (ownCertificate && noTls) {
        *error = QStringLiteral("--tls-cert and --tls-key serve HTTPS; they cannot be given with --no-tls");
        return std::nullopt;
    }
    if (ownCertificate && (m_parser.value(m_tlsCert).isEmpty() || m_parser.value(m_tlsKey).isEmpty())) {
        *error = QStringLiteral("--tls-cert and --tls-key go together: the certificate and its key");
        return std::nullopt;
    }

    ServerOptions &options = start.server;
    options.dataDir = m_parser.isSet(m_data) ? m_parser.value(m_data) : defaultDataDir();
    options.dataDir = QDir(options.dataDir).absolutePath();
    options.demo = m_parser.isSet(m_demo);
    options.pingInterval = std::chrono::seconds(pingSeconds);
    options.allowUnauthenticatedChanges = m_parser.isSet(m_unauthenticated);
    options.discovery = !m_parser.isSet(m_noDiscovery);
    options.serverName = m_parser.value(m_name);
    options.responsePause = std::chrono::seconds(pauseSeconds);
    // Loopback is this PC alone: nothing crosses the network, and the demo beside the client
    // keeps its plain address.
    options.tls = noTls ? false : (tls || ownCertificate || !start.address.isLoopback());
    if (ownCertificate) {
        options.tlsCertificateFile = QFileInfo(m_parser.value(m_tlsCert)).absoluteFilePath();
        options.tlsKeyFile = QFileInfo(m_parser.value(m_tlsKey)).absoluteFilePath();
    }
    start.tlsTurnedOff = noTls;
    return start;
}

} // namespace mendora::server
