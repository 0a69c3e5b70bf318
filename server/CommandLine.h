#pragma once
// mendora-server's command line: the options it takes and what they start the server with.

#include "ServerOptions.h"

#include <QCommandLineParser>
#include <QHostAddress>

#include <optional>

namespace mendora::server {

/// What the command line starts the server with.
struct StartOptions {
    QHostAddress address;
    quint16 port = 0;
    ServerOptions server;
    /// --no-tls: the start-up log warns that everything crosses the network in clear text.
    bool tlsTurnedOff = false;
};

class CommandLine {
  public:
    CommandLine();
    /// The parser with every option, --help and --version; the caller parses the arguments.
    [[nodiscard]] QCommandLineParser &parser() { return m_parser; }
    /// @brief The start options from the parsed arguments, or none with the message for the console.
    ///
    /// TLS is on when the server listens on anything but loopback, and off on loopback (so a demo
    /// beside the client stays plain); --tls turns it on for any address, --no-tls off, and
    /// --tls-cert with --tls-key (both or neither) serve a practice's own certificate.
    [[nodiscard]] std::optional<StartOptions> read(QString *error) const;

  private:
    QCommandLineParser m_parser;
    QCommandLineOption m_listen;
    QCommandLineOption m_data;
    QCommandLineOption m_demo;
    QCommandLineOption m_ping;
    QCommandLineOption m_unauthenticated;
    QCommandLineOption m_noDiscovery;
    QCommandLineOption m_name;
    QCommandLineOption m_responsePause;
    QCommandLineOption m_tls;
    QCommandLineOption m_noTls;
    QCommandLineOption m_tlsCert;
    QCommandLineOption m_tlsKey;
};

} // namespace mendora::server
