#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

class QHttpServerRequest;

namespace mendora::server {

/// @brief Everything a PagingServer is started with. The durations and limits are here so tests can
/// shrink them.
struct ServerOptions {
    QString dataDir;   // the SQLite file, the admin token and the server's own certificate live here
    bool demo = false; // seed the demo practice into an empty store, and simulate the bridge database
    // Serve HTTPS and WSS on the port instead of plain HTTP and WS: with the certificate and key of
    // these two files when they are given, else with the server's own, made on the first start and
    // kept in the data folder.
    bool tls = false;
    QString tlsCertificateFile;
    QString tlsKeyFile;
    std::chrono::milliseconds pingInterval{std::chrono::seconds(25)};
    std::chrono::milliseconds snoozeMinute{std::chrono::minutes(1)}; // length of one snooze minute
    // Open pages are checked for escalation this often; an "On my way" holds escalation back this long.
    std::chrono::milliseconds escalationCheck{std::chrono::seconds(1)};
    std::chrono::milliseconds responsePause{std::chrono::minutes(3)};
    std::chrono::milliseconds sessionLifetime{std::chrono::hours(24 * 30)};
    int pinIterations = 100000;      // PBKDF2 rounds for newly set PINs
    qint64 maxBodyBytes = 64 * 1024; // larger request bodies are refused with 413
    int maxWsMessageBytes = 64 * 1024;
    int wsFramesPerSecond = 200;       // frames beyond this in one second are dropped
    int maxPinChecks = 8;              // sign-ins being checked at once; more are answered 429
    int maxPinChecksPerAddress = 2;    // the same for one client address
    int maxLoginFailureEntries = 1000; // user names whose recent wrong PINs are remembered
    // Older clients send no session token. On: a request without one is served as if signed in (a
    // token that is sent must still be valid), and a live link that never signs in gets the board.
    // Off: only the sign-in path answers without a session.
    bool allowUnauthenticatedChanges = false;
    // A live link that has not signed in by then (handshake or REGISTER) is closed.
    std::chrono::milliseconds unsignedLinkGrace{std::chrono::seconds(15)};
    // Answer the clients' discovery datagrams on UDP at the HTTP port, as this name (empty: the host
    // name), a few answers per second for each sender at most.
    bool discovery = true;
    QString serverName;
    int discoveryAnswersPerSecond = 4;
    std::function<qint64()> clock; // ms since the epoch; empty: the system clock
    // The Open Dental bridge: the length of one poll-interval second, the database's connect and
    // read time limits (whole seconds), and the overall deadlines of a poll and a connection test.
    std::chrono::milliseconds bridgeSecond{std::chrono::seconds(1)};
    std::chrono::seconds bridgeConnectTimeout{4};
    std::chrono::seconds bridgeReadTimeout{10};
    std::chrono::milliseconds bridgePollDeadline{std::chrono::seconds(15)};
    std::chrono::milliseconds bridgeTestDeadline{std::chrono::seconds(10)};
    // Runs on the PIN worker before each check, with the user name; tests hold checks in flight.
    std::function<void(const QString &username)> beforePinCheck;
    // Sees every request the HTTP layer reads, before it is routed, a WebSocket upgrade included;
    // tests record what reached the server (and what never did).
    std::function<void(const QHttpServerRequest &request)> onRequest;
};

} // namespace mendora::server
