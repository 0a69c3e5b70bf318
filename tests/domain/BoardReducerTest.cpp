#include "domain/BoardReducer.h"

#include "TestEnv.h"

using namespace BoardReducer;

namespace {
// The "now" of every message applied here. A page or response without a time of its own must end
// up with exactly this value.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);

// Parses the frame and passes its "event" on as the reducer expects it, separately from the
// message; a frame without one would arrive as an empty name. The device id is left out by tests
// whose outcome does not depend on it.
Effects apply(BoardState &board, const char *frame, std::optional<QString> deviceId = std::nullopt) {
    const Json message = Json::parse(frame);
    return BoardReducer::apply(board, jsonText(message.value("event", Json(""))), message, {kNow, deviceId});
}

/// A board with Op 1 (id 1), Op 2 (id 2) and one alert type.
void init(BoardState &board) {
    // The order of the rooms matters: tests reach Op 2 both as id 2 and as rooms[1].
    apply(board, R"({"event":"INIT","rooms":[{"id":1,"name":"Op 1"},{"id":2,"name":"Op 2"}],
                     "button_types":[{"id":3,"label":"Doctor Needed","color":"E53935"}],
                     "active_pages":[]})");
}
} // namespace

class BoardReducerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initFillsTheBoardAndAsksForRegister() {
        BoardState board;
        const Effects fx = apply(board, R"({"event":"INIT","rooms":[{"id":1,"name":"Op 1"}],"button_types":[],
            "active_pages":[{"page_id":5,"room":"Op 1","type":"Doctor Needed"},
                            {"page_id":6,"room":"Gone","type":"Doctor Needed"}, 7]})");
        // The reducer sends nothing itself. It reports that the device should now be registered
        // and leaves that to its caller.
        QVERIFY(fx.registerDevice);
        QCOMPARE(board.rooms.size(), 1);
        // The count goes from 0 to 1 once a whole board has been taken in.
        QCOMPARE(board.boardGeneration, 1);
        QCOMPARE(board.activePages().size(), 1); // the unknown room's page and the non-object are skipped
        QCOMPARE(board.activePage(1)->pageId, 5);
        QCOMPARE(board.activePage(1)->timestamp, kNow); // no timestamp: now
        QVERIFY(board.alertLog().isEmpty());            // a whole board is not news
        QVERIFY(!fx.toneType);
    }

    // Without "button_types" the message fails after the rooms were read, and nothing is rolled
    // back: the new room stays on the board. The generation stays at 0, so it is raised only after
    // the required parts were read.
    void anIncompleteInitKeepsWhatItApplied() {
        BoardState board;
        QVERIFY_THROWS_EXCEPTION(WireError,
                                 apply(board, R"({"event":"INIT","rooms":[{"id":4,"name":"Lab"}]})"));
        QCOMPARE(board.rooms.size(), 1);
        QCOMPARE(board.boardGeneration, 0);
    }

    void aPage_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("toast");
        QTest::addColumn<int>("logged");
        QTest::newRow("a room on the board")
            << R"({"event":"PAGE","page_id":9,"room":"Op 2","type":"Doctor Needed"})" << true << true << 1;
        // A page for an unknown room is logged and heard, but has no card to show and so brings no
        // toast.
        QTest::newRow("a room not on the board")
            << R"({"event":"PAGE","page_id":9,"room":"X","type":"Doctor Needed"})" << false << false << 1;
        QTest::newRow("no room") << R"({"event":"PAGE","page_id":9,"type":"Doctor Needed"})" << false << false
                                 << 0;
    }
    void aPage() {
        QFETCH(QString, frame);
        QFETCH(bool, active);
        QFETCH(bool, toast);
        QFETCH(int, logged);
        BoardState board;
        init(board);
        const Effects fx = apply(board, frame.toUtf8().constData());
        // Both events that name a room on the board use Op 2, so id 2 is the one to look at; an
        // absent page converts to false.
        QCOMPARE(bool(board.activePage(2)), active);
        QCOMPARE(bool(fx.toastRoom), toast);
        QCOMPARE(board.alertLog().size(), logged);
        // The row's log count also decides about sound and attention: whatever is logged is heard,
        // and the page without a room does neither.
        QCOMPARE(fx.toneType.has_value(), logged == 1); // heard and spoken even for a room not shown
        QCOMPARE(fx.attention, logged == 1 ? Attention::Page : Attention::None);
        if (toast) {
            QCOMPARE(fx.toastRoom->id, 2);
            QCOMPARE(fx.toastPage, board.activePage(2));
            QCOMPARE(fx.spokenRoom, QStringLiteral("Op 2"));
        }
    }

    // The type is given once for the whole broadcast and must reach each page. Of three listed
    // pages, two have a room on this board, so two become active while all three are logged.
    void aBroadcastPagesEveryListedRoom() {
        BoardState board;
        init(board);
        const Effects fx = apply(board, R"({"event":"BROADCAST_ALL","type":"Emergency",
            "pages":[{"page_id":11,"room":"Op 1"},{"page_id":12,"room":"Op 2"},{"page_id":13,"room":"Elsewhere"}]})");
        QCOMPARE(board.activePages().size(), 2);
        QCOMPARE(board.alertLog().size(), 3);
        QCOMPARE(board.activePage(1)->type, QStringLiteral("Emergency"));
        QCOMPARE(fx.toneType, QStringLiteral("Emergency"));
        // One broadcast gives one announcement for all rooms in place of a name per page, and no
        // toast for a single room.
        QCOMPARE(fx.spokenRoom, QStringLiteral("all rooms"));
        QCOMPARE(fx.attention, Attention::Broadcast);
        QVERIFY(!fx.toastRoom);
    }

    void anAckClearsThePageEverywhere() {
        BoardState board;
        init(board);
        apply(board, R"({"event":"PAGE","page_id":9,"room":"Op 1","type":"Doctor Needed"})");
        // The message has no room, so the page is found by its id alone.
        const Effects fx = apply(board, R"({"event":"ACK","page_id":9})");
        QVERIFY(!board.activePage(1));
        // The log entry is not removed but marked, and the cleared id is remembered by the board.
        QVERIFY(board.alertLog().front()->acknowledged);
        QVERIFY(board.isClearedByServer(9));
        QCOMPARE(fx.hideToastForPage, 9);
        QVERIFY(!apply(board, R"({"event":"ACK"})").hideToastForPage); // no page id: nothing
    }

    // The room paged again: the newer page takes the card, and the server's ACK of the older one
    // says it was replaced, which its log entry keeps (it was done, but nobody cleared it).
    void aReplacedPageIsDoneButNotCleared() {
        BoardState board;
        init(board);
        apply(board, R"({"event":"PAGE","page_id":9,"room":"Op 1","type":"Doctor Needed"})");
        apply(board, R"({"event":"PAGE","page_id":10,"room":"Op 1","type":"Emergency"})");
        apply(
            board,
            R"({"event":"ACK","page_id":9,"replaced":true,"replaced_at":"2026-03-02T09:00:02","acknowledged_at":null})");
        QCOMPARE(board.activePage(1)->pageId, 10); // the newer page still waits
        QCOMPARE(board.alertLog().size(), 2);
        const PageAlertPtr older = board.alertLog().back();
        QCOMPARE(older->pageId, 9);
        QVERIFY(older->acknowledged && older->replaced);
        QVERIFY(!board.alertLog().front()->acknowledged);
        // A "replaced" that is not true is a plain clear.
        apply(board, R"({"event":"ACK","page_id":10,"replaced":"yes"})");
        QVERIFY(board.alertLog().front()->acknowledged && !board.alertLog().front()->replaced);
    }

    void roomChanges() {
        BoardState board;
        init(board);
        // This event names its room by name and the next one by id; both must reach the same room.
        apply(board, R"({"event":"ROOM_STATUS","room":"Op 2","status":"checkout","sticky_note":"late"})");
        QCOMPARE(board.rooms[1].status, RoomStatus::checkout);
        QCOMPARE(board.rooms[1].stickyNote, QStringLiteral("late"));
        apply(board, R"({"event":"STICKY_NOTE","room_id":2,"note":""})");
        // An empty text takes the note away.
        QCOMPARE(board.rooms[1].stickyNote, QString());
        QCOMPARE(board.rooms[1].status, RoomStatus::checkout); // a note leaves the status
        apply(board, R"({"event":"PAGE","page_id":9,"room":"Op 1","type":"Doctor Needed"})");
        // Deleting Op 1 moves Op 2 to the front of the list, so rooms[1] is no longer valid from
        // here on.
        apply(board, R"({"event":"CONFIG_UPDATE","type":"room_deleted","room_id":1})");
        QCOMPARE(board.rooms.size(), 1);
        QVERIFY(!board.activePage(1)); // its page goes with it
        // A wrong type fails the event.
        QVERIFY_THROWS_EXCEPTION(WireError,
                                 apply(board, R"({"event":"ROOM_STATUS","room_id":2,"status":3})"));
    }

    void chatMessagesFromOthersToast() {
        BoardState board;
        const char *mine = R"({"event":"CHAT_MESSAGE","from_device_id":"me","content":"hi"})";
        // The device id passed in is this device's own. It equals the sender's, which is how the
        // reducer knows the message as ours.
        Effects fx = apply(board, mine, QStringLiteral("me"));
        QVERIFY(fx.chatEvent);  // the chat screen hears it
        QVERIFY(!fx.chatToast); // but our own message brings no toast
        fx = apply(board, R"({"event":"CHAT_MESSAGE","from_device_id":"d2","content":"pt in chair"})",
                   QStringLiteral("me"));
        // The message has no name, so the sender shows as "Staff". The reply goes to the sending
        // device.
        QCOMPARE(fx.chatToast, (ChatToast{QStringLiteral("Staff"), QStringLiteral("pt in chair"),
                                          ChatReplyTarget::device(QStringLiteral("d2"))}));
        // A device's line is private: without its device, a reply goes to the sending user...
        fx = apply(board, R"({"event":"CHAT_MESSAGE","from_user_id":5,"from_name":"Tom","content":"ok"})",
                   QStringLiteral("me"));
        QCOMPARE(fx.chatToast,
                 (ChatToast{QStringLiteral("Tom"), QStringLiteral("ok"), ChatReplyTarget::user(5)}));
        // ...and with no sender at all there is no toast, whose reply could only go to everyone.
        fx =
            apply(board, R"({"event":"CHAT_MESSAGE","from_user_id":0,"content":"ok"})", QStringLiteral("me"));
        QVERIFY(fx.chatEvent);
        QVERIFY(!fx.chatToast);
        // A CHAT message depends on who is signed in, which the reducer is not told. It hands the
        // message on as chatToDecide, and chatToastFor(), tested next, makes the choice.
        fx = apply(board, R"({"event":"CHAT","user_name":"maria","message":"x"})");
        QVERIFY(fx.chatToDecide);
        QVERIFY(!fx.chatToast);
    }

    // Every row is judged as user "maria" with id 7. Where no toast is expected, the reply target
    // is a mere filler for the column and is not compared.
    void chatToastForTheSignedInUser_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("toast"); // "name: text", or "" for none
        QTest::addColumn<ChatReplyTarget>("replyTo");
        const auto everyone = ChatReplyTarget::everyone();
        // The display name is preferred to the user name, and a message without a recipient is
        // answered to everyone.
        QTest::newRow("to everyone")
            << R"({"user_id":3,"user_name":"tom","display_name":"Tom B","message":"hi"})"
            << "Tom B: hi" << everyone;
        // Recipient 7 is the signed-in user, so the message is private and the reply must go to
        // its sender, user 3.
        QTest::newRow("to me") << R"({"user_id":3,"user_name":"tom","recipient_user_id":7,"message":"hi"})"
                               << "tom: hi" << ChatReplyTarget::user(3);
        QTest::newRow("to me, sender's id as text")
            << R"({"user_id":"3","user_name":"tom","recipient_user_id":7,"message":"hi"})"
            << "tom: hi" << ChatReplyTarget::user(3);
        // A private message whose sender is unknown brings no toast, since its reply would have no
        // private target. A sender id of 0 in the next row counts as unknown too.
        QTest::newRow("to me, sender unknown")
            << R"({"user_name":"tom","recipient_user_id":7,"message":"hi"})"
            << "" << everyone;
        QTest::newRow("to me, sender 0")
            << R"({"user_id":0,"user_name":"tom","recipient_user_id":7,"message":"hi"})"
            << "" << everyone;
        QTest::newRow("to someone else")
            << R"({"user_id":3,"user_name":"tom","recipient_user_id":8,"message":"hi"})"
            << "" << everyone;
        // A recipient of 0 means none was set, so this is a public message. With no name in it,
        // the sender is called "Staff".
        QTest::newRow("recipient 0 is everyone") << R"({"user_id":3,"recipient_user_id":0,"message":"hi"})"
                                                 << "Staff: hi" << everyone;
        // Names are compared without outer blanks and without regard to case, so " MARIA " is the
        // signed-in "maria".
        QTest::newRow("my own, any case") << R"({"user_name":" MARIA ","message":"hi"})"
                                          << "" << everyone;
        QTest::newRow("empty") << R"({"user_name":"tom","message":""})"
                               << "" << everyone;
    }
    void chatToastForTheSignedInUser() {
        QFETCH(QString, message);
        QFETCH(QString, toast);
        QFETCH(ChatReplyTarget, replyTo);
        const auto got = chatToastFor(Json::parse(message.toStdString()), QStringLiteral("maria"), 7);
        // No toast becomes an empty text, which equals the "" of the rows.
        QCOMPARE(got ? got->name + QStringLiteral(": ") + got->text : QString(), toast);
        if (got)
            QCOMPARE(got->replyTo, replyTo);
    }

    void aRefusedRegisterIsNoticedUntilThisDeviceIsListed() {
        BoardState board;
        init(board);
        const QString dev = QStringLiteral("pc-7");
        // Without "about":"REGISTER" an error leaves the notice alone.
        apply(board, R"({"event":"ERROR","detail":"That device is not connected."})", dev);
        QCOMPARE(board.deviceNotice, QString()); // other refusals are not about this PC
        apply(
            board,
            R"({"event":"ERROR","about":"REGISTER","detail":" This device is registered to another user. "})",
            dev);
        // The detail arrives with blanks around it and is stored trimmed.
        QCOMPARE(board.deviceNotice, QStringLiteral("This device is registered to another user."));
        // A device list without pc-7 does not show that registering worked, so the notice stays.
        // The next list names pc-7 and takes it away.
        apply(board, R"({"event":"DEVICES_UPDATE","devices":[{"device_id":"pc-8"}]})", dev);
        QCOMPARE(board.deviceNotice, QStringLiteral("This device is registered to another user."));
        apply(board, R"({"event":"DEVICES_UPDATE","devices":[{"device_id":"pc-8"},{"device_id":"pc-7"}]})",
              dev);
        QCOMPARE(board.deviceNotice, QString());
    }

    // What a server that answers "On my way" and escalates adds to its whole board: kept on the pages,
    // read tolerantly.
    void initCarriesEscalationAndResponders() {
        BoardState board;
        apply(board,
              R"({"event":"INIT","rooms":[{"id":1,"name":"Op 1"},{"id":2,"name":"Op 2"}],"button_types":[],
            "features":["escalation","responses"],
            "active_pages":[{"page_id":5,"room":"Op 1","type":"Emergency","escalation_level":2,
                             "responders":[{"user_id":4,"display_name":"Dr. Lee","responded_at":"2026-03-02T09:31:00Z"},
                                           {"user_id":5,"display_name":"  "}, 7]},
                            {"page_id":6,"room":"Op 2","type":"Checkout","escalation_level":9}]})");
        // This follows from the "features" of the INIT message, so each new INIT decides it again,
        // as the second one below shows.
        QVERIFY(board.canRespond);
        const PageAlertPtr op1 = board.activePage(1);
        QCOMPARE(op1->escalationLevel, 2);
        QCOMPARE(op1->responders.size(), 1); // nameless and non-object entries are skipped
        QCOMPARE(op1->responders[0], (PageResponder{4, QStringLiteral("Dr. Lee"),
                                                    QDateTime(QDate(2026, 3, 2), QTime(9, 31), Qt::UTC)}));
        // A level of 9 is lowered to 3, the highest there is, and does not fail the message.
        QCOMPARE(board.activePage(2)->escalationLevel, 3); // kept to the levels there are
        // A server without them: no "On my way", nothing overdue.
        init(board);
        QVERIFY(!board.canRespond);
        // Tolerance covers the range but not the type: a level sent as text fails the whole INIT.
        QVERIFY_THROWS_EXCEPTION(WireError, apply(board, R"({"event":"INIT","rooms":[],"button_types":[],
                                                             "active_pages":[{"page_id":1,"escalation_level":"2"}]})"));
    }

    // A page raised again: overdue on the board, heard louder, shown and brought forward again; one no
    // longer on this board (cleared, replaced) asks for nothing.
    void anEscalatedPage() {
        BoardState board;
        init(board);
        apply(board, R"({"event":"PAGE","page_id":9,"room":"Op 2","type":"Doctor Needed"})");
        Effects fx = apply(board, R"({"event":"PAGE_ESCALATED","page_id":9,"room_id":2,"room":"Op 2",
                                      "type":"Doctor Needed","level":1,"waited_seconds":120})");
        // The event changes the page already on the board, found by its id. No second page or log
        // entry is made, so the log still holds one line at the end of this step.
        QCOMPARE(board.activePage(2)->escalationLevel, 1);
        QVERIFY(fx.escalation);
        QCOMPARE(fx.escalation->type, QStringLiteral("Doctor Needed"));
        QCOMPARE(fx.escalation->room, QStringLiteral("Op 2"));
        QCOMPARE(fx.toastPage, board.activePage(2));
        QCOMPARE(fx.attention, Attention::Page);
        QVERIFY(!fx.toneType); // not a new page: the escalation's own tone, not the page's again
        QCOMPARE(board.alertLog().size(), 1);

        apply(board, R"({"event":"ACK","page_id":9})");
        // The acknowledged page is gone, so a late escalation with the same id must not bring it
        // back or make a sound.
        fx = apply(board, R"({"event":"PAGE_ESCALATED","page_id":9,"room":"Op 2","level":2})");
        QVERIFY(!fx.escalation);
        QVERIFY(!fx.toastPage);
        QCOMPARE(fx.attention, Attention::None);
    }

    // "On my way": every card of the page lists who, first first; the paging room hears it.
    void aResponse() {
        BoardState board;
        init(board);
        apply(board, R"({"event":"PAGE","page_id":9,"room":"Op 2","type":"Doctor Needed"})");
        Effects fx =
            apply(board, R"({"event":"PAGE_RESPONSE","page_id":9,"room_id":2,"room":"Op 2","user_id":4,
            "display_name":"Dr. Lee","responded_at":"2026-03-02T09:31:00Z",
            "responders":[{"user_id":4,"display_name":"Dr. Lee","responded_at":"2026-03-02T09:31:00Z"}]})");
        QCOMPARE(board.activePage(2)->responders.size(), 1);
        QVERIFY(fx.response);
        // The effect names the room and the person so that the answer can be announced, while
        // attention stays at None: a response brings nothing forward.
        QCOMPARE(fx.response->roomId, 2);
        QCOMPARE(fx.response->displayName, QStringLiteral("Dr. Lee"));
        QCOMPARE(fx.attention, Attention::None);
        // A server that sends only the newest responder: added beside the first.
        apply(board,
              R"({"event":"PAGE_RESPONSE","page_id":9,"room":"Op 2","user_id":5,"display_name":"Maria"})");
        // Without a "responders" list the sender is appended to those known, which takes the count
        // from one to two. Replacing the list here would lose Dr. Lee.
        QCOMPARE(board.activePage(2)->responders.size(), 2);
        QCOMPARE(board.activePage(2)->responders[1].displayName, QStringLiteral("Maria"));
        // This message had no "responded_at", so the time is the reducer's "now".
        QCOMPARE(board.activePage(2)->responders[1].at, kNow);
        // For a page this board no longer shows: nothing.
        fx = apply(board, R"({"event":"PAGE_RESPONSE","page_id":8,"room":"Op 1","display_name":"Dr. Lee"})");
        QVERIFY(!fx.response);
        // A newer page of the room starts with nobody on the way.
        apply(board, R"({"event":"PAGE","page_id":10,"room":"Op 2","type":"Emergency"})");
        // Page 10 takes the place of page 9 in Op 2. Responders and level belong to a page and not
        // to its room, so neither is carried over.
        QVERIFY(board.activePage(2)->responders.isEmpty());
        QCOMPARE(board.activePage(2)->escalationLevel, 0);
    }

    void otherEvents() {
        BoardState board;
        init(board);
        const Effects fx = apply(board, R"({"event":"UPDATE_AVAILABLE","version":"8.0.0"})");
        // The offer must hold the version text; its other wording is left open.
        QVERIFY(fx.updateOffer && fx.updateOffer->contains("8.0.0"));
        // Snoozes are kept by room id and need no active page: Op 1 has none here.
        apply(board, R"({"event":"SNOOZE","room_id":1,"snooze_until":"2026-03-02T09:35:00Z"})");
        QVERIFY(board.snoozeTimes.contains(1));
        apply(board, R"({"event":"SNOOZE_CLEAR","room_id":1})");
        QVERIFY(board.snoozeTimes.isEmpty());
        QVERIFY_THROWS_EXCEPTION(WireError, apply(board, R"({"event":"DEVICES_UPDATE","devices":3})"));
        // An unknown event is ignored without an error. Its empty "rooms" would wipe the board if
        // fields were read regardless of the event's name, so the two rooms must still be there.
        const Effects none = apply(board, R"({"event":"SOMETHING_NEW","rooms":[]})");
        QCOMPARE(board.rooms.size(), 2);
        QVERIFY(!none.toneType && !none.chatEvent && !none.registerDevice);
    }
};

MENDORA_TEST_MAIN(BoardReducerTest)
#include "BoardReducerTest.moc"
