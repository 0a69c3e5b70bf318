/*
 * Drives the chat screen as a user would, with mouse clicks and key presses in a real window, and
 * checks what the items show and what the server received. Each test stores a session if it needs
 * one, opens the dashboard and enters the chat from there. Items are found by name, and tiles by
 * the person they show. Live lines are published into the dashboard's event stream, which the chat
 * screen listens to as well. Much of the interface reacts after a request or a frame, so the QTRY
 * checks come first and plain comparisons follow once the state has settled.
 */
#include "ChatFixtures.h"
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "board/DashboardController.h"
#include "chat/ChatController.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "net/ChatEventStream.h"
#include "ui/ThemeService.h"

/// Staff Chat through the window: opened from the title bar, conversations chosen with the mouse,
/// messages typed and sent with Enter, a refused send giving the text back, emoji inserted, live
/// lines arriving, the sign-in overlay used, and Back walked out of the screen.
class ChatViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    std::unique_ptr<FakeHttpServer> server;

    // Looks the controller up on each call, because it belongs to the chat screen and goes with
    // it. The screen must exist when this is called.
    ChatController *controller() { return item("chatScreen")->findChild<ChatController *>(); }
    QList<QQuickItem *> shown(const QString &name) { return ViewHarness::allVisible(window, name); }
    // Gives null while no visible tile carries the name. Tests therefore wait for a tile before
    // they click it or read from it.
    QQuickItem *tile(const QString &name) {
        for (QQuickItem *t : shown(QStringLiteral("conversationTile")))
            if (t->property("displayName").toString() == name)
                return t;
        return nullptr;
    }
    // Collects the texts of the visible bubbles in the order the harness finds them. The tests
    // read that as top to bottom, with the last one the newest.
    QStringList bubbleTexts() {
        QStringList out;
        for (QQuickItem *b : shown(QStringLiteral("bubbleText")))
            out << b->property("text").toString();
        return out;
    }
    // The server and any stored session must be in place first. The final wait accepts either
    // outcome, the loaded list with a session or the sign-in request without one, so both kinds of
    // test can use it.
    void openChat() {
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("staffChatButton"));
        QTRY_VERIFY(item("chatScreen") && item("chatScreen")->isVisible());
        QTRY_VERIFY(controller()->usersLoaded() || controller()->needsLogin());
    }
    /// A chat line as the server pushes it to the dashboard.
    void pushFromServer(const QByteArray &json) {
        // Publishes into the stream the dashboard holds instead of into the chat's controller, so
        // the test also covers the connection between the two screens.
        auto *dashboard = item("dashboardScreen")->findChild<DashboardController *>();
        qobject_cast<ChatEventStream *>(dashboard->chatEvents())->publish(json);
    }
    static void signedInAsMaria() {
        Preferences::instance().setString(PrefKeys::username, QStringLiteral("maria"));
        Preferences::instance().setInt(PrefKeys::userId, 3);
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, QStringLiteral("tok-1")));
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken));
        server = std::make_unique<FakeHttpServer>();
        server->route("GET /users/list", 200, kUsers);
        server->route("GET /chat/history", 200, kHistory);
        server->route("POST /chat/send", 200, "{}");
    }
    void cleanup() {
        // The window goes before the server, so no screen is left that could still send requests
        // to it. Clearing the pointer keeps a later test from touching the deleted window.
        delete window;
        window = nullptr;
        server.reset();
    }

    void chooseAConversationTypeAndSend() {
        signedInAsMaria();
        openChat();
        QTRY_VERIFY(tile(QStringLiteral("tom")));
        QVERIFY(item("chatPlaceholder")->isVisible());
        // The input appears only with an open conversation, so nothing can be typed before it is
        // clear who will receive it.
        QVERIFY(!item("messageInput")->isVisible());
        QCOMPARE(tile(QStringLiteral("Everyone"))->property("badge").toString(), QStringLiteral("2"));
        QCOMPARE(tile(QStringLiteral("tom"))->property("badge").toString(), QStringLiteral("1"));
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("chat_placeholder"));

        ViewHarness::click(tile(QStringLiteral("tom")));
        QTRY_COMPARE(item("chatTitle")->property("text").toString(), QStringLiteral("tom"));
        QCOMPARE(bubbleTexts(), (QStringList{"running 5 late", "ok thanks"}));
        QCOMPARE(tile(QStringLiteral("tom"))->property("badge").toString(), QString());
        // Mine at the right, theirs at the left.
        const QList<QQuickItem *> boxes = shown(QStringLiteral("bubbleBox"));
        // A bubble from someone else starts within 50 pixels of the left edge. Mine has to end
        // within one pixel of the right edge of its row, whatever its width.
        QVERIFY(boxes.at(0)->x() < 50);
        QVERIFY(boxes.at(1)->x() + boxes.at(1)->width() > boxes.at(1)->parentItem()->width() - 1);

        // Replaces the empty default answer, since the sent line enters the list through the
        // message the server returns.
        server->route("POST /chat/send", 200,
                      R"({"id": 501, "user_id": 3, "user_name": "maria", "display_name": "Maria Gomez",
                          "message": "on my way", "recipient_user_id": 4, "created_at": "2026-03-02T09:20:00"})");
        ViewHarness::click(item("messageInput"));
        ViewHarness::typeText(window, QStringLiteral("on my way"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(server->requestsTo("POST /chat/send").size(), 1);
        QCOMPARE(Json::parse(server->requestsTo("POST /chat/send").first().body.toStdString()),
                 Json::parse(R"({"message": "on my way", "recipient_user_id": 4})"));
        // The field is emptied when the send starts. A failure would bring the text back, as the
        // tests below show.
        QCOMPARE(item("messageInput")->property("text").toString(), QString());
        // The send's answer brings it into the list; its live copy is the same message.
        QTRY_COMPARE(bubbleTexts().last(), QStringLiteral("on my way"));
        pushFromServer(R"({"event": "CHAT", "id": 501, "user_name": "maria", "display_name": "Maria Gomez",
                           "message": "on my way", "recipient_user_id": 4})");
        // A second bubble would need a frame to appear, so counting before that could pass too
        // early.
        QVERIFY(ViewHarness::waitForFrame(window));
        QCOMPARE(bubbleTexts().count(QStringLiteral("on my way")), 1);
        // A line from someone else lights their counter.
        pushFromServer(
            R"({"event": "CHAT", "user_name": "drpatel", "message": "need you", "recipient_user_id": 3})");
        // Her conversation is not the open one, so the line raises the counter and the preview of
        // her tile and leaves tom's bubbles alone.
        QTRY_COMPARE(tile(QStringLiteral("Dr. Priya Patel"))->property("badge").toString(),
                     QStringLiteral("1"));
        QCOMPARE(tile(QStringLiteral("Dr. Priya Patel"))->property("preview").toString(),
                 QStringLiteral("need you"));
        ViewHarness::saveScreenshot(window, QStringLiteral("chat_conversation"));
    }

    void aLineThatComesWhileTheScreenLoadsStays() {
        signedInAsMaria();
        // openChat is not used because it waits for the load to finish, and the live line has to
        // come before that.
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("staffChatButton"));
        QTRY_VERIFY(item("chatScreen") && controller());
        // Guards the premise of the test: if the load were already done, the line below would be
        // an ordinary live one and prove nothing about merging.
        QVERIFY(!controller()->usersLoaded()); // the history is still on its way
        pushFromServer(
            R"({"event": "CHAT", "id": 640, "user_name": "drpatel", "display_name": "Dr. Priya Patel",
                           "message": "anyone free?", "recipient_user_id": null})");
        QTRY_VERIFY(controller()->usersLoaded());
        // A single history request means that the line survived from the event itself.
        QTRY_COMPARE(server->requestsTo("GET /chat/history").size(), 1);
        ViewHarness::click(tile(QStringLiteral("Everyone")));
        QTRY_COMPARE(item("chatTitle")->property("text").toString(), QStringLiteral("Everyone"));
        QTRY_VERIFY(bubbleTexts().contains(QStringLiteral("anyone free?")));
        QCOMPARE(bubbleTexts().count(QStringLiteral("anyone free?")), 1);
    }

    void aRefusedSendKeepsTheText() {
        signedInAsMaria();
        server->route("POST /chat/send", 500, "{}");
        openChat();
        QTRY_VERIFY(tile(QStringLiteral("Everyone")));
        ViewHarness::click(tile(QStringLiteral("Everyone")));
        QTRY_VERIFY(item("messageInput")->isVisible());
        ViewHarness::click(item("messageInput"));
        ViewHarness::typeText(window, QStringLiteral("pt in chair"));
        // Sent with the button here, while other tests use Enter, so both ways are covered.
        ViewHarness::click(item("sendButton"));
        QTRY_VERIFY(item("chatNotice")->isVisible());
        QCOMPARE(item("chatNotice")->property("text").toString(),
                 QStringLiteral("Could not send (500) — your message to Everyone was kept."));
        QCOMPARE(item("messageInput")->property("text").toString(), QStringLiteral("pt in chair"));
        // "pt in chair" has 11 characters, so the caret stands behind the returned text and typing
        // simply goes on.
        QCOMPARE(item("messageInput")->property("cursorPosition").toInt(), 11);
        ViewHarness::saveScreenshot(window, QStringLiteral("chat_send_refused"));
    }

    void aFailedSendGoesBackToItsOwnConversation() {
        signedInAsMaria();
        // Kept to be restored on the last line of the test, because the harness and its timings
        // are shared with the tests that follow.
        const auto deadline = harness.time().timings.chatDeadline;
        // Long enough to switch conversations and type before the send fails, short enough for the
        // retrying check of the notice to catch it.
        harness.time().timings.chatDeadline = std::chrono::milliseconds(1500);
        server->route("POST /chat/send", 0, ""); // never answered
        openChat();
        QTRY_VERIFY(tile(QStringLiteral("tom")));
        ViewHarness::click(tile(QStringLiteral("tom")));
        QTRY_VERIFY(item("messageInput")->isVisible());
        ViewHarness::click(item("messageInput"));
        ViewHarness::typeText(window, QStringLiteral("just for tom"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(server->requestsTo("POST /chat/send").size(), 1);
        // The empty field shows that the send is under way and that its text is no longer in the
        // field when the conversation changes.
        QCOMPARE(item("messageInput")->property("text").toString(), QString());
        // While it is on its way, Everyone opens and something else is typed there.
        ViewHarness::click(tile(QStringLiteral("Everyone")));
        QTRY_COMPARE(item("chatTitle")->property("text").toString(), QStringLiteral("Everyone"));
        ViewHarness::click(item("messageInput"));
        ViewHarness::typeText(window, QStringLiteral("hello all"));
        QTRY_VERIFY(item("chatNotice")->isVisible());
        QCOMPARE(item("chatNotice")->property("text").toString(),
                 QStringLiteral("Failed to send — check your connection; your message to tom was kept."));
        // The failure arrives while Everyone is open. The private text must not land in this
        // field, where the next Enter would send it to all.
        QCOMPARE(item("messageInput")->property("text").toString(), QStringLiteral("hello all"));
        ViewHarness::saveScreenshot(window, QStringLiteral("chat_send_failed_elsewhere"));
        // The private text waits in its own conversation.
        ViewHarness::click(tile(QStringLiteral("tom")));
        QTRY_COMPARE(item("messageInput")->property("text").toString(), QStringLiteral("just for tom"));
        ViewHarness::click(tile(QStringLiteral("Everyone")));
        // Switching back and forth keeps both drafts, each in its own conversation.
        QTRY_COMPARE(item("messageInput")->property("text").toString(), QStringLiteral("hello all"));
        harness.time().timings.chatDeadline = deadline;
    }

    void emojiGoWhereTheCaretIs() {
        signedInAsMaria();
        openChat();
        QTRY_VERIFY(tile(QStringLiteral("tom")));
        ViewHarness::click(tile(QStringLiteral("tom")));
        QTRY_VERIFY(item("emojiToggle")->isVisible());
        ViewHarness::click(item("emojiToggle"));
        QTRY_VERIFY(item("emojiPanel")->isVisible());
        // All of the emoji have to be visible at once, because the buttons are picked by their
        // position among the visible ones.
        QCOMPARE(shown(QStringLiteral("emojiButton")).size(), 40);
        // No caret yet: at the end; the panel stays open.
        ViewHarness::click(shown(QStringLiteral("emojiButton")).at(0));
        QCOMPARE(item("messageInput")->property("text").toString(), QStringLiteral("\U0001F44D"));
        ViewHarness::saveScreenshot(window, QStringLiteral("chat_emoji"));
        // A tap into the field closes the panel; a selection is replaced.
        ViewHarness::click(item("messageInput"));
        QTRY_VERIFY(!item("emojiPanel")->isVisible());
        // Selects the emoji inserted before, so the next one replaces it. If the selection were
        // lost when the panel opens, both would remain in the field.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        ViewHarness::click(item("emojiToggle"));
        QTRY_VERIFY(item("emojiPanel")->isVisible());
        ViewHarness::click(shown(QStringLiteral("emojiButton")).at(10)); // health worker: four code points
        QCOMPARE(item("messageInput")->property("text").toString(),
                 QStringLiteral("\U0001F9D1\u200D\u2695\uFE0F"));
        // The caret counts UTF-16 code units: the person takes two, and the joiner, the medical
        // sign and the variation selector one each, 5 in all.
        QCOMPARE(item("messageInput")->property("cursorPosition").toInt(), 5);
        // The field keeps its focus while the panel is open: a tap in it, or a key, still closes it.
        QVERIFY(item("messageInput")->hasActiveFocus());
        // Because the field never lost its focus, this click causes no focus change. Closing the
        // panel therefore cannot depend on the field gaining focus.
        ViewHarness::click(item("messageInput"));
        QTRY_VERIFY(!item("emojiPanel")->isVisible());
        ViewHarness::click(item("emojiToggle"));
        QTRY_VERIFY(item("emojiPanel")->isVisible());
        ViewHarness::click(item("messageInput"));
        QTRY_VERIFY(!item("emojiPanel")->isVisible());
        ViewHarness::click(item("emojiToggle"));
        QTRY_VERIFY(item("emojiPanel")->isVisible());
        // Checked again before the key press, since a key reaches the field only while it has the
        // focus.
        QVERIFY(item("messageInput")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_X);
        QTRY_VERIFY(!item("emojiPanel")->isVisible());
    }

    void signingInFromTheOverlay() {
        server->route("POST /users/login", 401, "{}");
        openChat();
        QTRY_VERIFY(item("chatSignIn")->isVisible());
        // The list of names comes from the server, so the drop-down may appear later than the
        // overlay itself.
        QTRY_VERIFY(item("userDropDown")->isVisible());
        QVERIFY(ViewHarness::chooseWithMouse(item("userDropDown"), QStringLiteral("Maria Gomez")));
        ViewHarness::click(item("pinField"));
        ViewHarness::typeText(window, QStringLiteral("3334"));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(item("errorText")->property("text").toString(), QStringLiteral("Wrong PIN."));
        QVERIFY(item("errorText")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("chat_sign_in"));

        // Replacing the route lets the second attempt succeed in the same overlay, without opening
        // the chat again.
        server->route("POST /users/login", 200,
                      R"({"id": 3, "username": "maria", "display_name": "Maria Gomez", "token": "tok-7"})");
        ViewHarness::click(item("pinField"));
        // Selects whatever the field still holds after the refusal, so the new PIN replaces it
        // instead of being added to it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        ViewHarness::typeText(window, QStringLiteral("3333"));
        ViewHarness::click(item("signInButton"));
        QTRY_VERIFY(!item("chatSignIn")->isVisible());
        QCOMPARE(item("pinField")->property("text").toString(), QString()); // the PIN is not kept
        // The conversations load after the sign-in without any further action.
        QTRY_VERIFY(tile(QStringLiteral("tom")));
        QCOMPARE(QCoro::waitFor(SecretStore::instance().read(PrefKeys::sessionToken)),
                 QStringLiteral("tok-7"));
    }

    void backClosesTheConversationThenTheScreen() {
        signedInAsMaria();
        openChat();
        QTRY_VERIFY(tile(QStringLiteral("tom")));
        // Keyboard only: Tab into the list, which starts on its first conversation; Enter opens it.
        for (int i = 0; i < 6 && !item("conversationList")->hasActiveFocus(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        // The loop above gives up after six Tabs, so a list that cannot be reached by keyboard
        // fails here instead of looping on.
        QVERIFY(item("conversationList")->hasActiveFocus());
        QCOMPARE(item("conversationList")->property("currentIndex").toInt(), 0);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(item("chatTitle")->property("text").toString(), QStringLiteral("Everyone"));
        // From the message field, Tab goes on to Send and Shift+Tab back to the emoji toggle; the
        // field takes no tab character.
        ViewHarness::click(item("messageInput"));
        QTRY_VERIFY(item("messageInput")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Tab);
        // A text area normally takes Tab as input. Here it has to move the focus, and the empty
        // text checked next shows that no character was typed.
        QVERIFY(item("sendButton")->hasActiveFocus());
        QCOMPARE(item("messageInput")->property("text").toString(), QString());
        ViewHarness::click(item("messageInput"));
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(item("emojiToggle")->hasActiveFocus());
        QCOMPARE(item("messageInput")->property("text").toString(), QString());
        // Escape closes the open conversation and leaves the screen in place, as the first Back
        // does below.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(item("chatPlaceholder")->isVisible());
        ViewHarness::click(tile(QStringLiteral("tom")));
        QTRY_VERIFY(item("messageList")->isVisible());
        ViewHarness::click(item("chatTopBack"));
        QTRY_VERIFY(item("chatPlaceholder")->isVisible());
        // The first Back closes only the conversation, so the screen must still be there for the
        // second one.
        QVERIFY(item("chatScreen"));
        ViewHarness::click(item("chatTopBack"));
        // The second Back removes the screen altogether: the item is no longer found, not merely
        // hidden, and the dashboard shows again.
        QTRY_VERIFY(!item("chatScreen"));
        QVERIFY(item("dashboardScreen")->isVisible());
    }
};

MENDORA_TEST_MAIN(ChatViewTest)
#include "ChatViewTest.moc"
