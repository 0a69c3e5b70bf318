// Measures mendora-server on loopback under a sign-in flood, as a separate process like in a practice
// (demo practice, full PIN hashing strength):
//  1. a real sign-in from another computer (127.0.0.2) alone, then during a burst of 300 wrong
//     sign-ins from one address, then while one address keeps 300 wrong sign-ins going;
//  2. the server's memory before and after 600 sign-ins with distinct 60 KB user names.
// Usage: server_robustness_bench [server-binary]   (default: the one built beside it)

#include "ServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

QByteArray signInRequest(const QByteArray &username, const QByteArray &pin) {
    const QByteArray body = R"({"username":")" + username + R"(","pin":")" + pin + R"(","display_name":"x"})";
    return "POST /users/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One keep-alive connection from a chosen loopback address: sends a request, collects answers.
struct Connection {
    QTcpSocket socket;
    QByteArray buffer;
    QByteArray pending;
    std::vector<int> statuses; // one per complete answer, in order
    std::function<void(Connection &)> onAnswer;

    Connection(const QString &from, quint16 port) {
        socket.bind(QHostAddress(from));
        socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { read(); });
        QObject::connect(&socket, &QTcpSocket::connected, &socket,
                         [this] { socket.write(std::exchange(pending, {})); });
    }
    void send(const QByteArray &request) {
        if (socket.state() == QAbstractSocket::ConnectedState)
            socket.write(request);
        else
            pending += request; // written once connected
    }
    void read() {
        buffer += socket.readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            statuses.push_back(buffer.mid(9, 3).toInt());
            buffer.remove(0, end + 4 + length);
            if (onAnswer)
                onAnswer(*this);
        }
    }
};

struct Timing {
    int status = 0; // 0: no answer in time
    double ms = 0;
};

Timing realSignIn(quint16 port, int timeoutMs) {
    Connection c(QStringLiteral("127.0.0.2"), port);
    QElapsedTimer timer;
    timer.start();
    c.send(signInRequest("drpatel", "1111"));
    waitUntil([&] { return !c.statuses.empty(); }, timeoutMs);
    return Timing{c.statuses.empty() ? 0 : c.statuses.front(), double(timer.nsecsElapsed()) / 1e6};
}

// Up to `runs` sign-ins one after the other; a sign-in left unanswered ends the series.
std::vector<Timing> realSignIns(quint16 port, int runs, int timeoutMs) {
    std::vector<Timing> out;
    while (int(out.size()) < runs && (out.empty() || out.back().status != 0))
        out.push_back(realSignIn(port, timeoutMs));
    return out;
}

QString describe(const std::vector<Timing> &runs) {
    std::vector<double> ms;
    int answered = 0;
    for (const Timing &t : runs)
        if (t.status == 200) {
            ms.push_back(t.ms);
            ++answered;
        }
    if (ms.empty())
        return QStringLiteral("no sign-in answered 200 (statuses %1)").arg(runs.front().status);
    std::sort(ms.begin(), ms.end());
    return QStringLiteral("median %1 ms, worst %2 ms, %3 of %4 signed in")
        .arg(ms[ms.size() / 2], 0, 'f', 0)
        .arg(ms.back(), 0, 'f', 0)
        .arg(answered)
        .arg(runs.size());
}

QString verdict(const std::vector<Timing> &runs) {
    const bool met =
        std::all_of(runs.begin(), runs.end(), [](const Timing &t) { return t.status == 200 && t.ms < 1000; });
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

double residentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QString binary = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(MENDORA_SERVER_BIN);

    ServerProcess server(binary);
    if (!server.started()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(binary));
        return 1;
    }
    const quint16 port = server.port();
    if (!waitUntil([&] { return realSignIn(port, 5000).status == 200; }, 30000)) {
        std::fprintf(stderr, "server did not answer a sign-in\n");
        return 1;
    }
    constexpr int kTimeoutMs = 60000;
    constexpr int kRuns = 5;

    // 1a. Alone.
    const std::vector<Timing> alone = realSignIns(port, kRuns, kTimeoutMs);
    std::printf("sign-in alone: %s\n", qPrintable(describe(alone)));

    // 1b. During one burst of 300 wrong sign-ins from 127.0.0.1, sent just before.
    std::vector<Timing> burst;
    for (int run = 0; run < 3; ++run) {
        std::vector<std::unique_ptr<Connection>> flood;
        for (int i = 0; i < 300; ++i) {
            flood.push_back(std::make_unique<Connection>(QStringLiteral("127.0.0.1"), port));
            flood.back()->send(signInRequest("intruder-" + QByteArray::number(run * 1000 + i), "0000"));
        }
        waitUntil(
            [&] {
                return std::any_of(flood.begin(), flood.end(), [](auto &c) { return !c->statuses.empty(); });
            },
            kTimeoutMs);
        burst.push_back(realSignIn(port, kTimeoutMs));
        waitUntil(
            [&] {
                return std::all_of(flood.begin(), flood.end(), [](auto &c) { return !c->statuses.empty(); });
            },
            kTimeoutMs * 2);
    }
    std::printf("sign-in during a burst of 300 wrong sign-ins from one address: %s "
                "(client gives up at 8 s; target < 1 s: %s)\n",
                qPrintable(describe(burst)), qPrintable(verdict(burst)));

    // 1c. While one address keeps 300 wrong sign-ins going: each answer is followed by the next.
    std::vector<std::unique_ptr<Connection>> flood;
    int floodAnswers = 0, turnedAway = 0, serial = 0;
    for (int i = 0; i < 300; ++i) {
        flood.push_back(std::make_unique<Connection>(QStringLiteral("127.0.0.1"), port));
        flood.back()->onAnswer = [&](Connection &c) {
            ++floodAnswers;
            turnedAway += c.statuses.back() == 429;
            c.send(signInRequest("intruder-" + QByteArray::number(++serial), "0000"));
        };
        flood.back()->send(signInRequest("intruder-" + QByteArray::number(++serial), "0000"));
    }
    waitUntil([&] { return floodAnswers >= 300; }, kTimeoutMs);
    QElapsedTimer sustained;
    sustained.start();
    const std::vector<Timing> during = realSignIns(port, kRuns, kTimeoutMs);
    std::printf("sign-in while one address keeps 300 wrong sign-ins going: %s (target < 1 s: %s); "
                "the flood got %d answers in %.1f s, %d of them 429\n",
                qPrintable(describe(during)), qPrintable(verdict(during)), floodAnswers,
                double(sustained.elapsed()) / 1000.0, turnedAway);
    for (auto &c : flood)
        c->onAnswer = nullptr;
    flood.clear();

    // 2. Memory: 600 sign-ins with distinct 60 KB user names, 50 at a time, each on its own
    // connection, twice. Measured while the connections stay open, and after they closed.
    const double before = residentMb(server.process().processId());
    std::vector<std::pair<double, double>> rounds; // open, closed
    bool all = true;
    for (int round = 0; round < 2; ++round) {
        int sent = 0, answered = 0;
        std::vector<std::unique_ptr<Connection>> names;
        std::function<void()> pump = [&] {
            while (sent < 600 && sent - answered < 50) {
                names.push_back(std::make_unique<Connection>(QStringLiteral("127.0.0.1"), port));
                names.back()->onAnswer = [&](Connection &) {
                    ++answered;
                    pump();
                };
                names.back()->send(signInRequest(
                    QByteArray::number(round * 1000 + sent) + QByteArray(60 * 1024, 'n'), "0000"));
                ++sent;
            }
        };
        pump();
        all = waitUntil([&] { return answered >= 600; }, kTimeoutMs * 5) && all;
        const double open = residentMb(server.process().processId());
        for (auto &c : names)
            c->onAnswer = nullptr;
        names.clear();
        waitUntil([] { return false; }, 1000); // time for the server to close its side
        rounds.emplace_back(open, residentMb(server.process().processId()));
    }
    std::printf("memory with 600 distinct 60 KB user names: %.0f MB before; %.0f MB while their connections "
                "are open, %.0f MB after they closed; again: %.0f MB, %.0f MB%s\n",
                before, rounds[0].first, rounds[0].second, rounds[1].first, rounds[1].second,
                all ? "" : " [not all answered]");

    return 0;
}
