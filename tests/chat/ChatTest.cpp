/*
 * Checks the chat in two layers that share one fixed time. The data tests call the parsing,
 * formatting and conversation functions directly on small hand-built lists. The controller tests
 * build a ChatController against an in-process HTTP server, drive it through open, select, send
 * and submitLogin, and read the outcome from model roles, signal spies and the requests the server
 * recorded. Preferences, the secret store, the time context and the event stream outlive a single
 * test, so init resets the stored state first, and a test that needs a session has to store one
 * before it opens the chat.
 */
#include "ChatFixtures.h"
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "chat/ChatController.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "net/ChatEventStream.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace ChatData;

namespace {
// Stands still at 10:00 on 2 March 2026, so a time filled in by the code under test can be
// compared exactly instead of within a tolerance.
struct FixedClock : Clock {
    QDateTime at{QDate(2026, 3, 2), QTime(10, 0)};
    [[nodiscard]] QDateTime now() const override { return at; }
};

// Builds a line sent at 9:MM on the clock's day, always before the fixed 10:00. The sender serves
// as both user name and display name, and an empty recipient means everyone.
ChatMessage line(const QString &from, std::optional<qint64> to, int minute,
                 const QString &text = QStringLiteral("x")) {
    return {from, from, text, QDateTime(QDate(2026, 3, 2), QTime(9, minute)), to};
}
} // namespace

/// Staff chat: what the server's answers and live events become, which conversation a line
/// belongs to and how unread lines are counted; then the controller against a server: loading,
/// sign-in, sending and its failures, and live events.
class ChatTest : public QObject {
    Q_OBJECT
    FixedClock clock;
    // Lives as long as the test object, and init sets only its clock again. A test that changes a
    // timing has to put it back itself.
    TimeContext time;
    // Made anew for each test or data row, so the recorded requests start at none and routes
    // replaced by one test do not reach the next.
    std::unique_ptr<FakeHttpServer> server;
    // One stream for the whole run. Controllers are attached to it by makeController, and tests
    // publish into it in place of a live connection.
    ChatEventStream events;

    // Wires a controller but does not open it, so a test can still set a colleague to open with or
    // create spies first. The server must already exist, because its base URL is read here.
    std::unique_ptr<ChatController> makeController() {
        auto chat = std::make_unique<ChatController>();
        chat->setTimeContext(&time);
        chat->setServerUrl(server->baseUrl());
        chat->setEvents(&events);
        // The testers check the model's row and index rules whenever it changes and report a
        // breach as a test failure. The controller is their parent, so they go when it goes.
        new QAbstractItemModelTester(chat->conversations(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, chat.get());
        new QAbstractItemModelTester(chat->messages(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     chat.get());
        return chat;
    }
    /// Signed in as maria (id 3) with a stored session.
    static void signedInAsMaria() {
        // The name and id are preferences while the token is a secret kept elsewhere. The write is
        // waited for, so the token is already there when the chat opens and looks for it.
        Preferences::instance().setString(PrefKeys::username, QStringLiteral("maria"));
        Preferences::instance().setInt(PrefKeys::userId, 3);
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QStringLiteral("tok-1")));
    }
    // Blocks until the store answers. Tests compare a token that is not there with an empty
    // string.
    static QString storedToken() {
        return QCoro::waitFor(SecretStore::instance().read(PrefKeys::sessionToken));
    }
    // Finds the role number by its name, then reads that role from every row in model order. The
    // name must match exactly, since a reverse lookup that finds nothing gives 0, which is
    // Qt::DisplayRole. Values are turned into text, so a boolean reads as "true" or "false".
    static QStringList column(QAbstractItemModel *model, const QByteArray &role) {
        QStringList out;
        const int r = model->roleNames().key(role);
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->index(i, 0).data(r).toString();
        return out;
    }
    // Adds the event type to a copy of the members, so callers write only what differs between
    // lines. Members they omit really are absent from the JSON.
    static QByteArray chatEvent(const Json &members) {
        Json event = members;
        event["event"] = "CHAT";
        return QByteArray::fromStdString(event.dump());
    }
    // The wait counts only signals that arrive after it starts, so this relies on the load
    // finishing after open() has returned. A failed QVERIFY leaves just this helper: the calling
    // test is marked as failed but runs on.
    void openLoaded(ChatController &chat) {
        QSignalSpy loaded(&chat, &ChatController::loadFinished);
        chat.open();
        QVERIFY(loaded.wait());
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        // Clearing the preferences does not cover the token, which is in the secret store. One
        // left by an earlier test would make a signed-out test start with a session.
        QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken));
        time.clock = &clock;
        server = std::make_unique<FakeHttpServer>();
        server->route("GET /users/list", 200, kUsers);
        server->route("GET /chat/history", 200, kHistory);
        // The default answer accepts a send without returning the message. Tests that need the
        // message back, or a refusal, replace this route.
        server->route("POST /chat/send", 200, "{}");
    }
    // The controllers are locals of the test functions, so they are already destroyed when the
    // server goes.
    void cleanup() { server.reset(); }

    // --- the data ---

    void initialsTakeTheFirstCharacterAsTheReaderSeesIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("a letter") << "tom"
                                  << "T";
        QTest::newRow("leading blanks") << "  ana"
                                        << "A";
        // This character takes two UTF-16 code units, so taking just the first QChar would give
        // half of a surrogate pair.
        QTest::newRow("an emoji outside the first plane") << "\U0001F600 Joy"
                                                          << "\U0001F600";
        // The accent is a code point of its own after the "e". It has to stay attached when the
        // letter is made upper case.
        QTest::newRow("a letter with a combining accent") << "e\u0301mile"
                                                          << "E\u0301";
        // Four code points joined into one visible character: person, joiner, medical sign and
        // variation selector. Stopping after the first code point would show a different picture.
        QTest::newRow("an emoji sequence") << "\U0001F9D1\u200D\u2695\uFE0F Sam"
                                           << "\U0001F9D1\u200D\u2695\uFE0F";
        // Blanks are skipped before the first character is taken, and with nothing left a question
        // mark stands in.
        QTest::newRow("blank") << "   "
                               << "?";
    }
    void initialsTakeTheFirstCharacterAsTheReaderSeesIt() {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(ChatData::initialOf(name), initial);
    }

    void messagesAndUsersAsTheServerSendsThem() {
        // The fixed time is passed in as the moment of reading, which is what an entry without a
        // usable time receives.
        const QList<ChatMessage> history = readHistory(Json::parse(kHistory), clock.at);
        QCOMPARE(history.size(), 5);
        QCOMPARE(history.at(1).displayName, QStringLiteral("tom")); // no display name: the user name
        // Here there is no user name to fall back on either, so the general "Staff" is shown while
        // the user name itself stays empty.
        QCOMPARE(history.at(4).displayName, QStringLiteral("Staff"));
        QCOMPARE(history.at(4).userName, QString());
        QCOMPARE(history.at(4).message, QString());
        QCOMPARE(history.at(4).createdAt, clock.at); // unreadable: the time of reading
        QVERIFY(history.at(4).toEveryone());
        QCOMPARE(history.at(1).recipientUserId, std::optional<qint64>(3));

        // The array alone gives the same; an object without "messages" gives none.
        const Json array = Json::parse(kHistory)["messages"];
        QCOMPARE(readHistory(array, clock.at).size(), 5);
        QCOMPARE(readHistory(Json::parse(R"({"other": 1})"), clock.at).size(), 0);
        // A null list counts as no messages, like a missing one, and is not an error.
        QCOMPARE(readHistory(Json::parse(R"({"messages": null})"), clock.at).size(), 0);
        // One member of the wrong type fails the whole answer.
        QVERIFY_THROWS_EXCEPTION(WireError, readHistory(Json::parse(R"([{"message": 5}])"), clock.at));
        // A number written as a string is not converted: "7" is rejected although it could be read
        // as 7.
        QVERIFY_THROWS_EXCEPTION(WireError, readHistory(Json::parse(R"([{"id": "7"}])"), clock.at));

        const QList<ChatUser> users = readUsers(Json::parse(kUsers));
        QCOMPARE(users.at(1).userName, QStringLiteral("MARIA")); // "username" when "user_name" is absent
        QCOMPARE(users.at(2).displayName, QStringLiteral("tom"));
        // An entry without an id reads as 0 and is kept at this level. The controller is what
        // leaves it out of the conversations, as the loading test shows.
        QCOMPARE(users.at(3).id, 0);
        QCOMPARE(users.at(3).displayName, QStringLiteral("Staff"));

        // A live event: "ts", and no fallback from the display name to the user name.
        const ChatMessage live = ChatMessage::fromEvent(
            Json::parse(
                R"({"event": "CHAT", "user_name": "tom", "display_name": null, "ts": "2026-03-02T09:30:00"})"),
            clock.at);
        QCOMPARE(live.displayName, QStringLiteral("Staff"));
        // The result is 9:30 and not the clock's 10:00, so the time was taken from "ts" and not
        // filled in.
        QCOMPARE(live.createdAt, QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    }

    void timesAndBadges_data() {
        QTest::addColumn<QTime>("at");
        QTest::addColumn<QString>("shown");
        // The two ends of the twelve-hour clock are where a plain remainder goes wrong: hour 0 and
        // hour 12 both have to show as 12, one as AM and the other as PM.
        QTest::newRow("just after midnight") << QTime(0, 5) << "12:05 AM";
        QTest::newRow("afternoon") << QTime(13, 30) << "1:30 PM";
        QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
        QTest::newRow("morning") << QTime(9, 7) << "9:07 AM";
        QTest::newRow("last minute") << QTime(23, 59) << "11:59 PM";
    }
    void timesAndBadges() {
        QFETCH(QTime, at);
        QFETCH(QString, shown);
        QCOMPARE(formatTime(QDateTime(QDate(2026, 3, 2), at)), shown);
        // These do not depend on the row. Zero gives an empty text so that no counter is shown,
        // and 99 is the last number written out before the cap.
        QCOMPARE(badge(0), QString());
        QCOMPARE(badge(1), QStringLiteral("1"));
        QCOMPARE(badge(99), QStringLiteral("99"));
        QCOMPARE(badge(100), QStringLiteral("99+"));
        QCOMPARE(badge(250), QStringLiteral("99+"));
    }

    void emojiInsertion() {
        const QStringList emoji = emojiList();
        // The view test also relies on this size and on positions 0 and 10, where it clicks, so
        // reordering the list affects both.
        QCOMPARE(emoji.size(), 40);
        QCOMPARE(emoji.first(), QStringLiteral("\U0001F44D"));
        QCOMPARE(emoji.at(10), QStringLiteral("\U0001F9D1\u200D\u2695\uFE0F"));
        QCOMPARE(emoji.last(), QStringLiteral("\U0001F9FD"));
        const QString thumbs = emoji.first(); // two UTF-16 code units
        // Start and end are the selection in UTF-16 code units, equal for a bare caret. The
        // expected caret lies just behind the inserted emoji.
        struct Case {
            int start, end;
            QString text;
            int caret;
        };
        // "ok " has 3 units and the emoji 2, so inserting at the end puts the caret at 5. In the
        // last case the ends come reversed, as from a selection made backwards: 3 and 1 are taken
        // as 1 to 3, "k " is replaced, "o" stays, and the caret lands at 1 + 2 = 3.
        const QList<Case> cases{{-1, -1, QStringLiteral("ok ") + thumbs, 5}, // no caret: at the end
                                {0, 0, thumbs + QStringLiteral("ok "), 2},
                                {0, 2, thumbs + QStringLiteral(" "), 2}, // the selection replaced
                                {3, 1, QStringLiteral("o") + thumbs, 3}};
        for (const Case &c : cases) {
            const Insertion done = insertEmoji(QStringLiteral("ok "), c.start, c.end, thumbs);
            QCOMPARE(done.text, c.text);
            QCOMPARE(done.caret, c.caret);
        }
    }

    void theConversationRule() {
        // A line carries its sender's name but no sender id, so mine are recognised by user name,
        // ignoring case. The id 3 is needed to tell whether a direct line is addressed to me.
        const Me me{QStringLiteral("maria"), 3};
        const ChatUser tom{4, QStringLiteral("tom"), QStringLiteral("Tom")};
        // The minutes run 5, 2, 3, 4, 6, so the list is not in time order and the sorting shows in
        // the result. The last line is addressed to id 0, which counts as everyone just as no
        // recipient does.
        const QList<ChatMessage> messages{
            line(QStringLiteral("MARIA"), 4, 5, QStringLiteral("mine to tom")),     // mine, to tom
            line(QStringLiteral("Tom"), 3, 2, QStringLiteral("tom to me")),         // tom's, to me
            line(QStringLiteral("tom"), 1, 3, QStringLiteral("tom to patel")),      // tom's, to someone else
            line(QStringLiteral("tom"), std::nullopt, 4, QStringLiteral("to all")), // everyone's
            line(QStringLiteral("tom"), 0, 6, QStringLiteral("to all too")),
        };
        QStringList withTom;
        for (const ChatMessage &m : conversation(messages, tom, me))
            withTom << m.message;
        // Of tom's four lines only the one to id 3 belongs here: the line to id 1 is another
        // pair's, and the other two are everyone's. Mine from 9:05 follows his from 9:02.
        QCOMPARE(withTom, (QStringList{"tom to me", "mine to tom"})); // oldest first
        QStringList withAll;
        for (const ChatMessage &m : conversation(messages, ChatUser::everyone(), me))
            withAll << m.message;
        QCOMPARE(withAll, (QStringList{"to all", "to all too"}));
        // The preview is the newest line of the conversation by time, 9:05 against 9:02, whichever
        // side sent it.
        QCOMPARE(lastPreview(messages, tom, me), QStringLiteral("mine to tom"));
        QCOMPARE(lastPreview(messages, ChatUser{9, QStringLiteral("lab"), QStringLiteral("Lab")}, me),
                 QString());

        // All previews at once agree with each one asked alone.
        const QList<ChatUser> list{ChatUser::everyone(),
                                   tom,
                                   {1, QStringLiteral("patel"), QStringLiteral("P")},
                                   {9, QStringLiteral("lab"), QStringLiteral("Lab")}};
        // The fixture's lines are added so the comparison also covers entries with missing names
        // and an unreadable time.
        const QList<ChatMessage> held = messages + readHistory(Json::parse(kHistory), clock.at);
        // The same lines are viewed by maria with her id, by maria before her id is known, and by
        // tom. The function that computes the whole list at once has to follow the same rule as
        // the single one from each side.
        for (const Me &who : {me, Me{QStringLiteral("maria"), -1}, Me{QStringLiteral("tom"), 4}}) {
            QStringList alone;
            for (const ChatUser &u : list)
                alone << lastPreview(held, u, who);
            QCOMPARE(previews(held, list, who), alone);
        }

        // Before this screen knows my id, any direct line from them counts as theirs to me.
        const Me unknown{QStringLiteral("maria"), -1};
        // With the id at -1 the line from tom to id 1 cannot be told apart from one to me, so it
        // joins the two found before: 2 become 3.
        QCOMPARE(conversation(messages, tom, unknown).size(), 3);
    }

    void unreadCountsEveryHeldLineFromOthers() {
        const Me me{QStringLiteral("maria"), 3};
        const QList<ChatUser> users{ChatUser::everyone(),
                                    {4, QStringLiteral("tom"), QStringLiteral("Tom")},
                                    {1, QStringLiteral("drpatel"), QStringLiteral("Dr. Patel")}};
        QList<ChatMessage> messages{line(QStringLiteral("tom"), 3, 1),
                                    line(QStringLiteral("tom"), 3, 2),
                                    line(QStringLiteral("TOM"), 3, 3),
                                    line(QStringLiteral("maria"), 4, 4),
                                    line(QStringLiteral("drpatel"), std::nullopt, 5),
                                    line(QStringLiteral("stranger"), 3, 6),
                                    line(QStringLiteral("tom"), 1, 7)};
        // The counts are keyed by the user id of the conversation, with -1 for Everyone. A
        // conversation with nothing to count gets no entry at all, not a zero.
        const QMap<qint64, int> counts = unreadCounts(messages, users, me);
        // The three lines from tom to id 3 count, "TOM" included, as names are compared without
        // case. His line to id 1 does not.
        QCOMPARE(counts.value(4), 3);
        // The line drpatel sent to everyone counts for Everyone and not for his own conversation,
        // which is why id 1 is missing from the map.
        QCOMPARE(counts.value(-1), 1);
        QCOMPARE(counts.size(), 2); // mine, strangers' and others' direct lines are not counted
    }

    // --- the controller ---

    void withoutASessionTheOverlayAsksForSignIn() {
        auto chat = makeController();
        openLoaded(*chat);
        QVERIFY(chat->needsLogin());
        QCOMPARE(server->requestsTo("GET /users/list").size(), 1);
        // The user list is fetched without a session because the overlay needs its names. The
        // history is not requested until there is a token.
        QCOMPARE(server->requestsTo("GET /chat/history").size(), 0);
        // Only named users, the signed-in one not removed, no "Everyone".
        QCOMPARE(chat->loginUsers().size(), 3);
        QCOMPARE(chat->loginUsers().at(1).toMap().value("displayName").toString(),
                 QStringLiteral("Maria Gomez"));
    }

    void aSessionLoadsConversationsAndHistory() {
        signedInAsMaria();
        auto chat = makeController();
        openLoaded(*chat);
        QVERIFY(!chat->needsLogin());
        // The stored token travels in this header, so the request proves that the secret store was
        // read before the history was fetched.
        QCOMPARE(server->requestsTo("GET /chat/history").first().headers.value("x-md-session"),
                 QByteArray("tok-1"));
        QVERIFY(server->requestsTo("GET /chat/history").first().target.endsWith("?limit=200"));
        QVERIFY(chat->usersLoaded());
        // "Everyone" first; maria (as "MARIA") is not listed, nor the entry without an id of its own
        // (a direct message to id 0 would go to everyone).
        QCOMPARE(column(chat->conversations(), "displayName"),
                 (QStringList{"Everyone", "Dr. Priya Patel", "tom"}));
        // Counters: two lines to everyone from others, one from tom to me.
        QCOMPARE(column(chat->conversations(), "badge"), (QStringList{"2", "", "1"}));
        QCOMPARE(column(chat->conversations(), "preview"), (QStringList{"", "", "ok thanks"}));

        // Created after the load, so the single scroll counted below can come only from selecting
        // the conversation.
        QSignalSpy scrolled(chat.get(), &ChatController::scrollToBottom);
        chat->select(2); // tom
        QCOMPARE(chat->selectedName(), QStringLiteral("tom"));
        QCOMPARE(column(chat->messages(), "message"), (QStringList{"running 5 late", "ok thanks"}));
        QCOMPARE(column(chat->messages(), "mine"), (QStringList{"false", "true"}));
        QCOMPARE(column(chat->messages(), "time"), (QStringList{"9:01 AM", "9:02 AM"}));
        // Row 2 showed "1" before it was selected. Only the counter is cleared, and the row keeps
        // its place.
        QCOMPARE(column(chat->conversations(), "badge").at(2), QString()); // opened: its counter goes
        QCOMPARE(column(chat->conversations(), "selected").at(2), QStringLiteral("true"));
        QCOMPARE(scrolled.size(), 1);
    }

    void openedForOneColleague() {
        signedInAsMaria();
        auto chat = makeController();
        // The name is compared with the display names without regard to case. It has to be set
        // before opening, because the choice is made when the conversations load.
        chat->setOpenWith(QStringLiteral("DR. PRIYA PATEL"));
        QSignalSpy selection(chat.get(), &ChatController::selectionChanged);
        openLoaded(*chat);
        QCOMPARE(chat->selectedName(), QStringLiteral("Dr. Priya Patel"));
        QCOMPARE(chat->selectedIndex(), 1);
        QVERIFY(!selection.isEmpty());
        // Nobody by that name: nothing opens.
        auto other = makeController();
        other->setOpenWith(QStringLiteral("Nobody"));
        openLoaded(*other);
        // An index of -1 means that no conversation is open.
        QCOMPARE(other->selectedIndex(), -1);
    }

    void liveLinesJoinTheOpenConversationOrItsCounter() {
        signedInAsMaria();
        auto chat = makeController();
        openLoaded(*chat);
        chat->select(2); // tom: one line from him
        // Selecting tom scrolls as well, so the spy starts after it and counts only what the live
        // line causes.
        QSignalSpy scrolled(chat.get(), &ChatController::scrollToBottom);

        // For the open conversation, at the end even when older.
        events.publish(chatEvent({{"user_name", "tom"},
                                  {"message", "earlier"},
                                  {"ts", "2026-03-02T08:00:00"},
                                  {"recipient_user_id", 3}}));
        // The line's own time is 8:00, earlier than the 9:01 and 9:02 already shown. Live lines
        // are appended, not sorted in, so the reader's list does not shift above them.
        QCOMPARE(column(chat->messages(), "message").last(), QStringLiteral("earlier"));
        QCOMPARE(scrolled.size(), 1);
        // For another conversation: its counter; the open one's comes back with the recount.
        events.publish(chatEvent({{"user_name", "drpatel"}, {"message", "hi"}, {"recipient_user_id", 3}}));
        // The recount covers every held line from others: two to everyone, the new one from
        // drpatel, and for tom the one from the history plus "earlier", which makes 2 although his
        // conversation is open.
        QCOMPARE(column(chat->conversations(), "badge"), (QStringList{"2", "1", "2"}));
        QCOMPARE(chat->messages()->rowCount(), 3);
        // Other events and unreadable ones are ignored.
        events.publish(R"({"event": "CHAT_MESSAGE", "message": "toast only"})");
        events.publish(R"({"event": "CHAT", "message": 5})");
        events.publish("not json");
        // Five lines came with the history and two live ones were accepted. The other event type,
        // the message of the wrong type and the text that is not JSON added nothing and did not
        // stop the stream.
        QCOMPARE(chat->allMessages().size(), 7);
        // Once closed, the screen hears nothing.
        chat->close();
        events.publish(chatEvent({{"user_name", "tom"}, {"message", "late"}, {"recipient_user_id", 3}}));
        QCOMPARE(chat->allMessages().size(), 7);
    }

    void sendingAddressesAndGuards() {
        signedInAsMaria();
        auto chat = makeController();
        openLoaded(*chat);
        QSignalSpy finished(chat.get(), &ChatController::sendFinished);
        QSignalSpy failed(chat.get(), &ChatController::sendFailed);

        QVERIFY(!chat->send(QStringLiteral("   "))); // blank: nothing
        chat->select(0);
        // The blanks around the text are removed before it is sent, as the recorded body shows.
        QVERIFY(chat->send(QStringLiteral("  pt in chair  ")));
        QVERIFY(!chat->send(QStringLiteral("again"))); // one send at a time
        QVERIFY(finished.wait());
        chat->select(2);
        QVERIFY(chat->send(QStringLiteral("to tom")));
        QVERIFY(finished.wait());
        const auto sent = server->requestsTo("POST /chat/send");
        QCOMPARE(sent.size(), 2);
        // For Everyone the recipient is left out of the body entirely. Comparing parsed JSON keeps
        // the order of the members from mattering.
        QCOMPARE(Json::parse(sent.at(0).body.toStdString()), Json::parse(R"({"message": "pt in chair"})"));
        QCOMPARE(Json::parse(sent.at(1).body.toStdString()),
                 Json::parse(R"({"message": "to tom", "recipient_user_id": 4})"));
        QCOMPARE(sent.at(1).headers.value("x-md-session"), QByteArray("tok-1"));
        QCOMPARE(sent.at(1).headers.value("content-type"), QByteArray("application/json"));
        QVERIFY(failed.isEmpty());
        QVERIFY(!chat->sending());
        QCOMPARE(chat->messages()->rowCount(), 2); // an answer without the message adds nothing
    }

    void aFailedSendGivesTheTextBack_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("refused") << 500 << QByteArray("{}")
                                 << "Could not send (500) — your message to Everyone was kept.";
        QTest::newRow("bad request") << 400 << QByteArray("{}")
                                     << "Could not send (400) — your message to Everyone was kept.";
        QTest::newRow("refused with the server's reason")
            << 400 << QByteArray(R"({"detail": "A message needs 1 to 2000 characters"})")
            << "Could not send: A message needs 1 to 2000 characters — your message to Everyone was kept.";
        // A status of -1 marks the row whose request is never answered. The test turns it into the
        // server's 0, and the send then ends by its deadline.
        QTest::newRow("no answer")
            << -1 << QByteArray("{}")
            << "Failed to send — check your connection; your message to Everyone was kept.";
        QTest::newRow("session expired")
            << 401 << QByteArray("{}")
            << "Session expired — sign in again; your message to Everyone was kept.";
    }
    void aFailedSendGivesTheTextBack() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        signedInAsMaria();
        // Shortened so that the unanswered row ends after 300 ms instead of the full deadline.
        time.timings.chatDeadline = std::chrono::milliseconds(300);
        server->route("POST /chat/send", status < 0 ? 0 : status, body);
        auto chat = makeController();
        openLoaded(*chat);
        chat->select(0);
        QSignalSpy finished(chat.get(), &ChatController::sendFinished);
        QSignalSpy failed(chat.get(), &ChatController::sendFailed);
        QSignalSpy drafts(chat.get(), &ChatController::draftChanged);
        QVERIFY(chat->send(QStringLiteral(" running late ")));
        // The view clears its field once a send is accepted. Doing the same here, before the
        // failure arrives, lets the text return into an empty draft.
        chat->setDraft(QString()); // the field empties
        QVERIFY(finished.wait());
        // Put back before the comparisons, because a failing one leaves the function and the short
        // deadline would carry over to later tests.
        time.timings.chatDeadline = Timings{}.chatDeadline;
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), notice);
        QCOMPARE(chat->draft(), QStringLiteral("running late"));
        // The draft was already empty when it was cleared above, so the one change counted is the
        // text coming back.
        QCOMPARE(drafts.size(), 1); // the field is told
        QVERIFY(!chat->sending());
        // Only a 401 ends the session. After the other failures the user stays signed in and can
        // simply send again.
        QCOMPARE(chat->needsLogin(), status == 401);
        if (status == 401) {
            QCOMPARE(chat->loginError(), QStringLiteral("Session expired — please sign in again."));
            QCOMPARE(storedToken(), QString());
            // The first request came from opening the chat. The second starts only after the 401
            // and arrives on its own time, hence the retrying check.
            QTRY_COMPARE(server->requestsTo("GET /users/list").size(), 2); // the overlay's names
        }
    }

    void aFailedSendGoesBackToItsOwnConversationAheadOfWhatWasTypedSince() {
        signedInAsMaria();
        server->route("POST /chat/send", 500, "{}");
        auto chat = makeController();
        openLoaded(*chat);
        QSignalSpy finished(chat.get(), &ChatController::sendFinished);
        QSignalSpy failed(chat.get(), &ChatController::sendFailed);

        // A direct message to tom; while it is on its way, Everyone opens and something is typed.
        chat->select(2);
        QVERIFY(chat->send(QStringLiteral("private to tom")));
        chat->setDraft(QString());
        // Drafts are kept for each conversation, so what is typed from here on belongs to
        // Everyone, while the message on its way still belongs to tom.
        chat->select(0);
        chat->setDraft(QStringLiteral("hello all"));
        QVERIFY(finished.wait());
        // The notice names the conversation the message was meant for, not the one open when the
        // failure arrives.
        QCOMPARE(failed.first().at(0).toString(),
                 QStringLiteral("Could not send (500) — your message to tom was kept."));
        QCOMPARE(chat->draft(), QStringLiteral("hello all")); // Everyone's field is as typed
        chat->select(2);
        QCOMPARE(chat->draft(), QStringLiteral("private to tom")); // back in its own conversation

        // Typed on in the same conversation while it failed: the sent text goes first, nothing lost.
        QVERIFY(chat->send(QStringLiteral("private to tom")));
        // Replaces the whole draft, which still held the returned text, as if the field had
        // emptied on sending and the user had typed on.
        chat->setDraft(QStringLiteral("and more"));
        QVERIFY(finished.wait());
        // The returned text and the newer one are joined with a line break, so they can be edited
        // apart before the next attempt.
        QCOMPARE(chat->draft(), QStringLiteral("private to tom\nand more"));
        chat->select(0);
        QCOMPARE(chat->draft(), QStringLiteral("hello all"));
    }

    void aSentMessageShowsOnceFromItsAnswer() {
        signedInAsMaria();
        server->route("POST /chat/send", 200,
                      R"({"id": 77, "user_id": 3, "user_name": "maria", "display_name": "Maria Gomez",
                          "message": "on my way", "recipient_user_id": 4, "created_at": "2026-03-02T09:10:00"})");
        auto chat = makeController();
        openLoaded(*chat);
        chat->select(2); // tom
        const int before = chat->messages()->rowCount();
        QSignalSpy finished(chat.get(), &ChatController::sendFinished);
        QVERIFY(chat->send(QStringLiteral("on my way")));
        QVERIFY(finished.wait());
        QCOMPARE(chat->messages()->rowCount(), before + 1);
        QCOMPARE(column(chat->messages(), "message").last(), QStringLiteral("on my way"));
        // Its live copy is the same message; a new one is not.
        events.publish(chatEvent(
            {{"id", 77}, {"user_name", "maria"}, {"message", "on my way"}, {"recipient_user_id", 4}}));
        // The live copy is matched by its id, 77, which the send's answer already brought in.
        // Without an id in that answer there would be nothing to match it by.
        QCOMPARE(chat->messages()->rowCount(), before + 1);
        events.publish(
            chatEvent({{"id", 78}, {"user_name", "tom"}, {"message", "thanks"}, {"recipient_user_id", 3}}));
        QCOMPARE(chat->messages()->rowCount(), before + 2);
    }

    void aLiveLineDuringTheHistoryLoadStays() {
        signedInAsMaria();
        auto chat = makeController();
        // openLoaded is not used here, because the live line has to arrive between open() and the
        // end of the load.
        QSignalSpy loaded(chat.get(), &ChatController::loadFinished);
        chat->open();
        // Arrives before the history's answer, which does not hold it.
        events.publish(chatEvent({{"id", 90}, {"user_name", "drpatel"}, {"message", "while loading"}}));
        QVERIFY(loaded.wait());
        // The line was therefore kept from the live event and merged with the history, not picked
        // up by a second request.
        QCOMPARE(server->requestsTo("GET /chat/history").size(), 1);
        chat->select(0);
        QVERIFY(column(chat->messages(), "message").contains(QStringLiteral("while loading")));
        QCOMPARE(column(chat->messages(), "message").count(QStringLiteral("while loading")), 1);
    }

    void anExpiredHistoryAsksForSignInOnce() {
        signedInAsMaria();
        server->route("GET /chat/history", 401, "{}");
        auto chat = makeController();
        openLoaded(*chat);
        QVERIFY(chat->needsLogin());
        QCOMPARE(chat->loginError(), QStringLiteral("Session expired — please sign in again."));
        QTRY_COMPARE(server->requestsTo("GET /users/list").size(), 2);
        QCOMPARE(storedToken(), QString());
        // A second 401 in a row changes nothing: no second user-list request.
        chat->onSessionExpired();
        // Gives the event loop a turn, so that a request started by mistake could show up before
        // the count is compared.
        QTest::qWait(0);
        QCOMPARE(server->requestsTo("GET /users/list").size(), 2);
    }

    // The user is a position in the overlay's list, -1 for none chosen. The first two rows carry a
    // 200 only to fill the column: what they check is the input and not the answer.
    void signingInFromTheOverlay_data() {
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("no name") << -1 << "1111" << 200 << QByteArray() << "Select your name from the list.";
        QTest::newRow("no pin") << 0 << "   " << 200 << QByteArray() << "Enter your PIN.";
        QTest::newRow("wrong pin") << 0 << "1112" << 401 << QByteArray("{}") << "Wrong PIN.";
        QTest::newRow("refused") << 0 << "1111" << 503 << QByteArray("{}") << "Sign-in failed (503).";
        QTest::newRow("no token") << 0 << "1111" << 200 << QByteArray(R"({"id": 5, "username": "drpatel"})")
                                  << "Server returned an invalid session.";
        // This answer and the next are valid JSON of the wrong shape. Both give the same error as
        // a server that cannot be reached, and neither leaves the overlay stuck in its busy state.
        QTest::newRow("not an object") << 0 << "1111" << 200 << QByteArray("[1]") << "Cannot reach server.";
        QTest::newRow("id of the wrong type")
            << 0 << "1111" << 200 << QByteArray(R"({"id": "5", "token": "t"})") << "Cannot reach server.";
    }
    void signingInFromTheOverlay() {
        QFETCH(int, user);
        QFETCH(QString, pin);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        server->route("POST /users/login", status, answer);
        auto chat = makeController();
        openLoaded(*chat);
        chat->setLoginUserIndex(user);
        QSignalSpy announced(&events, &ChatEventStream::signedIn);
        QSignalSpy done(chat.get(), &ChatController::loginFinished);
        chat->submitLogin(pin);
        // Input refused at once may finish inside submitLogin, before a spy's wait could begin.
        // The retrying comparison covers that case as well as an answer that comes later.
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(chat->loginError(), error);
        QVERIFY(chat->needsLogin());
        QCOMPARE(announced.size(), 0);
        QVERIFY(!chat->loginBusy());
        // The row with the id of the wrong type does hold the token "t", so this shows that the
        // answer is checked as a whole before any of it is written.
        QVERIFY(storedToken() != QStringLiteral("t")); // nothing of the answer is stored
        QVERIFY(!Preferences::instance().contains(PrefKeys::userId));
        QVERIFY(!Preferences::instance().contains(PrefKeys::username));
    }

    void aGoodSignInStoresTheSessionAndLoadsTheChat() {
        server->route("POST /users/login", 200,
                      R"({"id": 3, "username": "maria", "display_name": "Maria Gomez", "token": "tok-9"})");
        auto chat = makeController();
        openLoaded(*chat);
        chat->setLoginUserIndex(1);
        QSignalSpy signedIn(chat.get(), &ChatController::signedIn);
        QSignalSpy announced(&events, &ChatEventStream::signedIn); // the dashboard registers again
        QSignalSpy done(chat.get(), &ChatController::loginFinished);
        chat->submitLogin(QStringLiteral(" 3333 "));
        QVERIFY(done.wait());
        QCOMPARE(announced.size(), 1);
        const auto login = server->requestsTo("POST /users/login");
        // The request sends the user name as the list spells it, "MARIA", and the PIN without its
        // surrounding blanks.
        QCOMPARE(Json::parse(login.first().body.toStdString()),
                 Json::parse(R"({"username": "MARIA", "pin": "3333", "display_name": "Maria Gomez"})"));
        QCOMPARE(signedIn.size(), 1);
        QVERIFY(!chat->needsLogin());
        QCOMPARE(storedToken(), QStringLiteral("tok-9"));
        QCOMPARE(Preferences::instance().getInt(PrefKeys::userId, -1), 3);
        // What is kept is the spelling from the server's answer, not the one from the list that
        // was sent.
        QCOMPARE(Preferences::instance().getString(PrefKeys::username), QStringLiteral("maria"));
        // The first history request already carries the new token, so none was made before the
        // sign-in had stored it.
        QCOMPARE(server->requestsTo("GET /chat/history").first().headers.value("x-md-session"),
                 QByteArray("tok-9"));
        QCOMPARE(chat->conversations()->rowCount(), 3);
    }
};

// The test class is declared in this .cpp, so the moc output has to be included at the end, after
// the class is complete.
MENDORA_TEST_MAIN(ChatTest)
#include "ChatTest.moc"
