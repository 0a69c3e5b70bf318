// Staff chat with a history of 2,000 messages across 20 conversations, offscreen with the software
// renderer: the history applied (read, counted, filtered) beside its JSON parse alone; a
// conversation chosen to its drawn bubbles; and one live CHAT event to its bubble on screen.
// Targets: the history applied within 3× its parse; a live message on screen within one frame.
#include "ScreenBench.h"
#include "chat/ChatController.h"
#include "chat/ChatData.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "net/ChatEventStream.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <cstdio>

namespace {
QByteArray users() {
    Json list = Json::array();
    for (int id = 1; id <= 20; ++id)
        list.push_back({{"id", id},
                        {"user_name", "user" + std::to_string(id)},
                        {"display_name", "Staff Member " + std::to_string(id)}});
    return QByteArray::fromStdString(list.dump());
}

/// 2,000 lines: every fifth to everyone, the others between me (user1) and one of 19 colleagues.
QByteArray history() {
    Json list = Json::array();
    const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
    for (int i = 0; i < 2000; ++i) {
        const int colleague = 2 + i % 19;
        const bool toAll = i % 5 == 0;
        const bool mine = i % 2 == 0;
        Json m{{"id", i + 1},
               {"user_name", mine ? "user1" : "user" + std::to_string(colleague)},
               {"display_name", mine ? "Staff Member 1" : "Staff Member " + std::to_string(colleague)},
               {"message", "Line " + std::to_string(i) + ": patient in chair, running a few minutes late"},
               {"created_at", start.addSecs(i * 17).toString(Qt::ISODate).toStdString()}};
        m["recipient_user_id"] = toAll ? Json() : Json(mine ? colleague : 1);
        list.push_back(m);
    }
    return QByteArray::fromStdString(Json{{"messages", list}}.dump());
}
} // namespace

int main(int argc, char *argv[]) {
    bench::ScreenProcess process(argc, argv);
    QQmlApplicationEngine &engine = *process.engine;
    const QByteArray usersBody = users(), historyBody = history();
    const QDateTime now = QDateTime::currentDateTime();

    // The floor and the applied history, without drawing.
    const QList<double> parse = bench::timesMs(21, [&] { (void)parseJsonBody(historyBody); });
    const QList<ChatData::ChatUser> colleagues = ChatData::readUsers(parseJsonBody(usersBody));
    const ChatData::Me me{QStringLiteral("user1"), 1};
    qsizetype shownLines = 0;
    const QList<double> applied = bench::timesMs(21, [&] {
        const QList<ChatData::ChatMessage> messages = ChatData::readHistory(parseJsonBody(historyBody), now);
        const auto unread = ChatData::unreadCounts(messages, colleagues, me);
        shownLines = ChatData::conversation(messages, colleagues.at(1), me).size();
        (void)ChatData::previews(messages, colleagues, me);
        (void)unread;
    });
    if (shownLines == 0)
        return 1;

    // The screen, signed in as user1, against a server that answers with the list and the history.
    Preferences::instance().setString(PrefKeys::username, QStringLiteral("user1"));
    Preferences::instance().setInt(PrefKeys::userId, 1);
    QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QStringLiteral("bench")));
    bench::AnsweringServer server(
        [&](const QByteArray &line) { return line.contains("/users/list") ? usersBody : historyBody; });
    ChatEventStream events;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
import QtQuick
import Mendora.Chat
Window {
    width: 1100; height: 700; visible: true; color: "black"
    property alias events: chat.events
    ChatScreen { id: chat; anchors.fill: parent; serverUrl: "http://127.0.0.1:%1" }
}
)")
                          .arg(server.port())
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/chat_bench.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setProperty("events", QVariant::fromValue<QObject *>(&events));
    auto *chat = root->findChild<ChatController *>(QStringLiteral("chatController"));
    if (!chat ||
        !QTest::qWaitFor([&] { return chat->usersLoaded() && chat->allMessages().size() == 2000; }, 10000)) {
        std::fprintf(stderr, "the chat did not load\n");
        return 1;
    }
    chat->close(); // the live events are given to the controller directly below
    chat->open();  // and listened to again
    if (!QTest::qWaitFor([&] { return chat->allMessages().size() == 2000; }, 10000)) {
        std::fprintf(stderr, "the chat did not load again\n");
        return 1;
    }

    // Each conversation chosen, to its drawn bubbles.
    QList<double> chosen;
    for (int row = 0; row < 20; ++row) {
        QElapsedTimer t;
        t.start();
        chat->select(row);
        if (!bench::nextFrame(window))
            return 1;
        chosen << t.nsecsElapsed() / 1e6;
    }

    // One live line to the open conversation, to its bubble on screen.
    chat->select(1);
    bench::nextFrame(window);
    QList<double> live;
    for (int i = 0; i < 20; ++i) {
        const QByteArray event = QByteArray::fromStdString(Json{
            {"event", "CHAT"},
            {"user_name", "user2"},
            {"message", "live " + std::to_string(i)},
            {"recipient_user_id", 1}}.dump());
        QElapsedTimer t;
        t.start();
        events.publish(event);
        if (!bench::nextFrame(window))
            return 1;
        live << t.nsecsElapsed() / 1e6;
    }

    std::printf("Staff chat, 2,000 messages across 20 conversations, 1100x700, software renderer\n");
    std::printf("  parsing the history's JSON, median of 21               : %7.2f ms\n",
                bench::median(parse));
    std::printf("  history applied (read, counted, filtered), median of 21 : %7.2f ms   (%.1fx the parse; "
                "target <= 3x)\n",
                bench::median(applied), bench::median(applied) / bench::median(parse));
    std::printf("  a conversation chosen to its drawn bubbles, median of 20 : %7.2f ms\n",
                bench::median(chosen));
    std::printf("  a live line to its bubble on screen, median of 20        : %7.2f ms   (target <= 16)\n",
                bench::median(live));
    std::printf("  a live line, longest                                     : %7.2f ms\n",
                *std::max_element(live.begin(), live.end()));
    return 0;
}
