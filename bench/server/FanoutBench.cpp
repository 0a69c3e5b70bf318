// Measures mendora-server on loopback, as a separate process like in a practice:
//  1. latency: POST /pages until the last of 100 WebSocket clients has the PAGE frame (p50, p99);
//  2. throughput: pages per second fanned out to 20 clients, with requests kept in flight.
// Usage: server_fanout_bench [latency-samples] [throughput-pages]

#include "ServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

// The state of one connected client, written by its message handler and read by the wait
// conditions in main.
struct Client {
    std::unique_ptr<QWebSocket> socket;
    bool hasInit = false;
    qint64 lastPage = -1;    // id of the newest PAGE frame
    qint64 lastPageAtNs = 0; // when it arrived
    // PAGE frames counted since the last reset; main sets it to zero before the throughput part.
    qint64 pages = 0;
};

// Returns the page id, or -1 for any other frame. The text search spares other frames a JSON
// parse; the event field is still checked because the word could also stand elsewhere in a frame.
// Parsing without exceptions turns malformed text into a value that is not an object.
qint64 pageIdOf(const QString &text) {
    if (!text.contains(QLatin1String("\"PAGE\"")))
        return -1;
    const QByteArray bytes = text.toUtf8();
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object() || json.value("event", std::string()) != "PAGE")
        return -1;
    return json.value("page_id", qint64(-1));
}

// Nearest-rank percentile on a sorted copy: with 300 samples, p99 has rank 297 and returns element
// 296, and p50 returns element 149. The clamp keeps the rank between 1 and the size, which
// requires at least one sample.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Too small or non-numeric arguments are raised to the minimum, so the percentiles always have
    // samples to work on.
    const int samples = argc > 1 ? std::max(10, atoi(argv[1])) : 300;
    const int throughputPages = argc > 2 ? std::max(100, atoi(argv[2])) : 5000;

    ServerProcess server(QStringLiteral(MENDORA_SERVER_BIN),
                         {QStringLiteral("--ping-seconds"), QStringLiteral("60")});
    if (!server.started()) {
        std::fprintf(stderr, "cannot start %s\n", MENDORA_SERVER_BIN);
        return 1;
    }
    const quint16 port = server.port();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QNetworkAccessManager nam;
    bool up = false;
    waitUntil(
        [&] {
            // Once the server has answered, a further call of this condition sends no new request.
            if (up)
                return true;
            QNetworkReply *r = nam.get(QNetworkRequest(QUrl(base + QStringLiteral("/rooms"))));
            // Each attempt gets at most 2 s within the 20 s for the whole start. An unfinished or
            // failed reply has no status, which reads as 0 and counts as not up.
            waitUntil([r] { return r->isFinished(); }, 2000);
            up = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            r->deleteLater();
            return up;
        },
        20000);
    if (!up) {
        std::fprintf(stderr, "server did not answer\n");
        return 1;
    }
    // The server answers only signed-in staff: every client and every page carries a session.
    QByteArray token;
    {
        QNetworkRequest login(QUrl(base + QStringLiteral("/users/login")));
        login.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply *r = nam.post(login, QByteArray(R"({"username":"drpatel","pin":"1111"})"));
        waitUntil([r] { return r->isFinished(); }, 10000);
        const auto answer = nlohmann::json::parse(r->readAll().toStdString(), nullptr, false);
        r->deleteLater();
        // A refused or malformed answer leaves the token empty, which ends the run below.
        if (answer.is_object() && answer.contains("token") && answer["token"].is_string())
            token = QByteArray::fromStdString(answer["token"].get<std::string>());
    }
    if (token.isEmpty()) {
        std::fprintf(stderr, "cannot sign in as the demo practice's drpatel\n");
        return 1;
    }

    // Shared by the posting code and the message handlers, so a frame's arrival can be subtracted
    // directly from the start of its request.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Client>> clients;
    // Adds clients to the list and waits until each one in it has its INIT. Opening a socket only
    // starts the handshake, so all of them connect at the same time.
    auto connectClients = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto c = std::make_unique<Client>();
            c->socket = std::make_unique<QWebSocket>();
            // The handler keeps this pointer. It stays valid when the vector grows, because only
            // the owning pointers move, not the Client objects.
            Client *raw = c.get();
            QObject::connect(raw->socket.get(), &QWebSocket::textMessageReceived,
                             [raw, &clock](const QString &text) {
                                 // Messages up to and including the INIT are not counted as pages;
                                 // a client counts as ready only once the INIT is in.
                                 if (!raw->hasInit) {
                                     raw->hasInit = text.contains(QLatin1String("\"INIT\""));
                                     return;
                                 }
                                 const qint64 id = pageIdOf(text);
                                 if (id < 0)
                                     return;
                                 ++raw->pages;
                                 raw->lastPage = id;
                                 raw->lastPageAtNs = clock.nsecsElapsed();
                             });
            QNetworkRequest handshake(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
            handshake.setRawHeader("X-MD-Session", token);
            raw->socket->open(handshake);
            clients.push_back(std::move(c));
        }
        return waitUntil(
            [&] {
                return std::all_of(clients.begin(), clients.end(), [](const auto &c) { return c->hasInit; });
            },
            30000);
    };
    auto postPage = [&](int room) {
        QNetworkRequest request(QUrl(base + QStringLiteral("/pages")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("X-MD-Session", token);
        return nam.post(request,
                        QByteArray(R"({"room_id":)") + QByteArray::number(room) + R"(,"button_type_id":1})");
    };

    // 1. Latency with 100 clients, one page at a time.
    if (!connectClients(100)) {
        std::fprintf(stderr, "clients did not all connect\n");
        return 1;
    }
    std::vector<double> latencies;
    // Warm-up pages must succeed like the others; only their times are left out.
    for (int i = 0; i < samples + 20; ++i) { // the first 20 warm up
        const qint64 started = clock.nsecsElapsed();
        // Cycles through room ids 1 to 8: page 7 goes to room 8, page 8 to room 1 again.
        QNetworkReply *reply = postPage(1 + i % 8);
        waitUntil([reply] { return reply->isFinished(); }, 10000);
        const auto answer = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        // A reply that timed out or is not JSON also ends as -1 and stops the run.
        const qint64 id = answer.is_object() ? answer.value("page_id", qint64(-1)) : -1;
        if (id < 0) {
            std::fprintf(stderr, "page refused\n");
            return 1;
        }
        // The server fans out before it answers, so frames can be here before the reply: one page
        // is in flight at a time, so each client's newest PAGE frame is this one once it has the id.
        const bool reached = waitUntil(
            [&] {
                return std::all_of(clients.begin(), clients.end(),
                                   [id](const auto &c) { return c->lastPage == id; });
            },
            10000);
        if (!reached) {
            std::fprintf(stderr, "page %lld did not reach every client\n", static_cast<long long>(id));
            return 1;
        }
        // The slowest client decides the sample: if the frames arrive between 3.1 and 4.8 ms after
        // the start, 4.8 ms is recorded.
        qint64 last = 0;
        for (auto &c : clients)
            last = std::max(last, c->lastPageAtNs);
        if (i >= 20)
            latencies.push_back(double(last - started) / 1e6);
    }
    const double p50 = percentile(latencies, 0.50);
    const double p99 = percentile(latencies, 0.99);
    std::printf("fan-out, 100 clients, %d pages: p50 %.2f ms, p99 %.2f ms (target p99 < 10 ms: %s)\n",
                samples, p50, p99, p99 < 10 ? "met" : "MISSED");

    // 2. Throughput with 20 clients.
    clients.resize(20);
    for (auto &c : clients)
        c->pages = 0;
    const int inFlightLimit = 24;
    int sent = 0, answered = 0, inFlight = 0;
    const qint64 started = clock.nsecsElapsed();
    // Tops the open requests up to the limit. Each finished reply frees one place and calls pump
    // again, so 24 stay in flight until the last page is sent. It is a named std::function so that
    // the reply handler can call it.
    std::function<void()> pump = [&] {
        while (inFlight < inFlightLimit && sent < throughputPages) {
            QNetworkReply *r = postPage(1 + sent % 8);
            ++sent;
            ++inFlight;
            // The finished signal also comes for failed requests, so answered alone does not prove
            // that a page was accepted.
            QObject::connect(r, &QNetworkReply::finished, r, [r, &inFlight, &answered, &pump] {
                --inFlight;
                ++answered;
                r->deleteLater();
                pump();
            });
        }
    };
    pump();
    // Waits for both the replies and the frames. A refused page still counts as answered but
    // reaches no client, so the page counts stay short and the wait runs into its 120 s limit.
    const bool all = waitUntil(
        [&] {
            return answered == throughputPages &&
                   std::all_of(clients.begin(), clients.end(),
                               [&](const auto &c) { return c->pages >= throughputPages; });
        },
        120000);
    // The time runs from before the first request until both conditions hold: 5000 pages in 4 s
    // give 1250 pages/s.
    const double seconds = double(clock.nsecsElapsed() - started) / 1e9;
    const double rate = throughputPages / seconds;
    std::printf("sustained, 20 clients: %d pages in %.2f s = %.0f pages/s, each reaching all 20 clients "
                "(target > 1000 pages/s: %s)%s\n",
                throughputPages, seconds, rate, rate > 1000 ? "met" : "MISSED", all ? "" : " [timed out]");

    clients.clear();
    // The exit code reflects complete delivery only; a missed speed target is printed but still
    // returns 0.
    return all ? 0 : 1;
}
