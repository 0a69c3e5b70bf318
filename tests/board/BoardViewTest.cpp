#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "board/DashboardController.h"
#include "core/Preferences.h"
#include "ui/ThemeService.h"

namespace {
/// Three cards side by side, as the grid builds them; the alerting one with the waiting time and
/// snooze countdown the model gives it.
QByteArray cardsQml(int waited, const QString &waitedText, bool late, const QString &countdown) {
    return QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Board
ApplicationWindow {
    color: AppTheme.bg
    Row {
        x: 20; y: 20; spacing: 16
        RoomCard {
            objectName: "idleCard"; width: 200; height: 190
            roomId: 1; name: "Op 3"; note: "Latex allergy — use nitrile gloves and the blue bib"
            alerting: false; pageType: ""; available: false; waited: 0; waitedText: "00:00"; late: false; countdown: ""
            color: "#7B1FA2"; cardColor: "#6A1B9A"; statusColor: "#7B1FA2"; statusLabel: "Checkout"
            statusIndex: 5; statusLine: "Checkout"; dotGlowing: true; roomIcon: "chair"; alertIcon: ""
            accessibleValue: "Checkout, note: Latex allergy — use nitrile gloves and the blue bib"
            overdue: false; responders: ""
        }
        RoomCard {
            objectName: "availableCard"; width: 200; height: 190
            roomId: 2; name: "Front Desk"; note: ""
            alerting: false; pageType: ""; available: true; waited: 0; waitedText: "00:00"; late: false; countdown: ""
            color: "#AD1457"; cardColor: "#AD1457"; statusColor: "#AD1457"; statusLabel: "Available"
            statusIndex: 0; statusLine: "Available"; dotGlowing: false; roomIcon: "desk"; alertIcon: ""
            accessibleValue: "Available"
            overdue: false; responders: ""
        }
        RoomCard {
            objectName: "alertingCard"; width: 200; height: 190
            roomId: 3; name: "Op 1"; note: "Short"
            alerting: true; pageType: "Doctor Needed"; available: true
            waited: %1; waitedText: "%2"; late: %3; countdown: "%4"
            color: "#C62828"; cardColor: "#1565C0"; statusColor: "#1565C0"; statusLabel: "Available"
            statusIndex: 0; statusLine: "Doctor Needed"; dotGlowing: true; roomIcon: "chair"; alertIcon: "medical_services"
            accessibleValue: "Doctor Needed, waiting %2%5, note: Short"
            overdue: false; responders: ""
        }
    }
}
)")
        .arg(waited)
        .arg(waitedText, late ? QStringLiteral("true") : QStringLiteral("false"), countdown,
             countdown.isEmpty() ? QString() : QStringLiteral(", snoozed"))
        .toUtf8();
}
} // namespace

class BoardViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // Stays empty in the tests that load a QML snippet; openBoard makes a new one for each live
    // test, so pages, notes and statuses do not carry over.
    std::unique_ptr<InProcessServer> server;

    // Found by type rather than by name, anywhere below the dashboard screen, so it needs the
    // window from openBoard.
    DashboardController *dashboard() { return item("dashboardScreen")->findChild<DashboardController *>(); }
    // Qt Quick popups are plain QObjects and not items in the scene, so they are looked up in the
    // object tree instead of among the visual items. The result is null when no object has that
    // name.
    QObject *popup(const char *name) {
        return item("dashboardScreen")->findChild<QObject *>(QString::fromLatin1(name));
    }
    // All room cards share one object name, so the room's name tells them apart. The scene is
    // searched again on each call, which lets a QTRY check wait for a card that is not built yet:
    // until then the result is null.
    QQuickItem *card(const QString &roomName) {
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"roomCard" && i->property("name").toString() == roomName)
                return i;
        return nullptr;
    }
    /// Pages a room as a person does: a tap on its card, then the alert type in the page sheet.
    void pageFromCard(const QString &roomName, const QString &type) {
        ViewHarness::click(card(roomName));
        // A popup reports opened once its enter transition is over. Waiting for that means the
        // buttons have stopped moving before one of them is looked up and clicked.
        QTRY_VERIFY(popup("pageSheet")->property("opened").toBool());
        QQuickItem *button = nullptr;
        // The type buttons share one object name too, so the label picks the right one. The
        // visibility test skips buttons that exist in the scene but are not on show.
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == u"pageTypeButton" && i->isVisible() &&
                i->property("text").toString() == type)
                button = i;
        QVERIFY2(button, qPrintable(type));
        ViewHarness::click(button);
        // The visible property stays true until the exit transition ends, so this waits until the
        // sheet is really gone. Without it the next click in a test could land on the closing
        // sheet instead of on a card.
        QTRY_VERIFY(!popup("pageSheet")->property("visible").toBool());
    }
    /// Opens a card's room menu with a long press.
    void longPressForTheMenu(const QString &roomName) {
        QObject *menu = popup("roomMenu");
        // The condition is read from the menu itself, so the gesture counts as done when the menu
        // has opened and not after a guessed delay.
        QVERIFY(ViewHarness::longPress(card(roomName), [menu] { return menu->property("opened").toBool(); }));
    }
    // Card parts such as clearButton or snoozeBadge repeat in each card, so they must be searched
    // below one card and not in the whole window. Gives the first match, or null when there is
    // none.
    QQuickItem *child(QQuickItem *parent, const char *name) {
        for (QQuickItem *i : parent->findChildren<QQuickItem *>(QString::fromLatin1(name)))
            return i;
        return nullptr;
    }

    /// The main window with a live dashboard on a fresh demo practice: every test starts alone.
    void openBoard() {
        // The order matters: the server must be listening before the sign-in, and the sign-in and
        // the room name must be stored before the dashboard opens, since it starts with them.
        // Callers can use the cards as soon as this returns.
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
        Preferences::instance().setString(QStringLiteral("md_room_name"), QStringLiteral("Front Desk"));
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        // The lookup is tested before it is used because the board may not exist on the first
        // tries.
        QTRY_VERIFY(item("gridBoard") && item("gridBoard")->isVisible());
        // A visible grid does not yet mean that the rooms have arrived from the server, so one
        // card is awaited as well.
        QTRY_VERIFY(card(QStringLiteral("X-Ray")));
    }

  private Q_SLOTS:
    void init() {
        // Preferences and the theme service are single instances that outlive a test. The stored
        // settings are cleared first and the theme loaded after, so a test does not start with
        // what an earlier one left behind.
        clearPreferences();
        ThemeService::instance().load();
    }
    void cleanup() {
        // The window holds the dashboard with its live link, so it goes before the server it talks
        // to. Deleting a null window and resetting an empty server do nothing, which covers tests
        // that used neither or closed the window themselves.
        delete window;
        window = nullptr;
        server.reset();
    }

    void cardsIdleAndAlerting() {
        // The waiting time is 2 x 60 + 5 = 125 seconds, matching "02:05". The card is handed both
        // the number and the text, so a caller must keep the two in step.
        window = harness.loadWindow(
            cardsQml(125, QStringLiteral("02:05"), true, QStringLiteral("ZZZ 1m 01s")), {700, 240});
        QVERIFY(window);
        QQuickItem *alerting = item("alertingCard");
        QQuickItem *elapsed = child(alerting, "elapsedText");
        QVERIFY(elapsed && elapsed->isVisible());
        QCOMPARE(elapsed->property("text").toString(), QStringLiteral("02:05"));
        QCOMPARE(elapsed->property("color").value<QColor>(), QColor(Qt::white)); // late
        QVERIFY(child(alerting, "snoozeText")->isVisible());
        QCOMPARE(child(alerting, "snoozeText")->property("text").toString(), QStringLiteral("ZZZ 1m 01s"));
        QVERIFY(child(alerting, "clearButton")->isVisible());
        // The clear button exists on an idle card as well and is merely hidden, so the check is on
        // visibility and not on a missing item.
        QVERIFY(!child(item("idleCard"), "clearButton")->isVisible());
        QCOMPARE(child(item("availableCard"), "statusLine")->property("text").toString(),
                 QStringLiteral("Available"));
        QVERIFY(!child(item("availableCard"), "elapsedBadge")->isVisible());
        // The note must be part of what a screen reader is told, or a listener would miss the
        // allergy that others read on the strip.
        QCOMPARE(ViewHarness::accessible(item("idleCard"))->text(QAccessible::Description),
                 QStringLiteral("Checkout, note: Latex allergy — use nitrile gloves and the blue bib"));
        ViewHarness::saveScreenshot(window, QStringLiteral("room_cards"));

        // A page just sent shows no badge; a minute-old one shows the quiet badge.
        delete window;
        window = harness.loadWindow(cardsQml(0, QStringLiteral("00:00"), false, QString()), {700, 240});
        QVERIFY(!child(item("alertingCard"), "elapsedBadge")->isVisible());
        QVERIFY(!child(item("alertingCard"), "snoozeBadge")->isVisible());
        delete window;
        // The 0 and 60 second windows bracket the point where the badge appears; the test does not
        // fix the exact second between them.
        window = harness.loadWindow(cardsQml(60, QStringLiteral("01:00"), false, QString()), {700, 240});
        QQuickItem *minute = child(item("alertingCard"), "elapsedText");
        QVERIFY(minute->isVisible());
        // White is kept for a late page, as the first window showed, so an early badge must have
        // some other colour.
        QVERIFY(minute->property("color").value<QColor>() != QColor(Qt::white));
    }

    // A pulsing card is drawn in opaque colours worked out over its face: the face is the card
    // colour blended in by glow x 12 %, the note strip amber at 13 % over the face, the border the
    // card colour at 0.7 + glow x 0.3 over the face.
    void alertingCardIsDrawnInItsPulseColours() {
        window = harness.loadWindow(cardsQml(0, QStringLiteral("00:00"), false, QString()), {700, 240});
        QQuickItem *card = item("alertingCard");
        QTRY_VERIFY(card->property("glow").toReal() > 0.5); // into the swing, where the colours move
        // The glow keeps changing while events run. It is read directly before the grab, with no
        // waiting in between, so that the expected colours belong to the frame in the picture.
        const qreal glow = card->property("glow").toReal();
        const QImage image = window->grabWindow();
        // Mixes each channel in a straight line: t = 0 gives a, t = 1 gives b.
        const auto blend = [](const QColor &a, const QColor &b, qreal t) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                                    a.greenF() + (b.greenF() - a.greenF()) * t,
                                    a.blueF() + (b.blueF() - a.blueF()) * t);
        };
        const QColor red(QStringLiteral("#C62828"));
        // At a glow of 0.65 the share of red is 0.65 x 0.12 = 0.078. The strip and the border
        // below are mixed over this result, so it has to be worked out first.
        const QColor face = blend(ThemeService::instance().card(), red, glow * 0.12);
        // The row starts at 20, 20 and two cards of 200 with gaps of 16 come before this one, so
        // the card's corner lies at 20 + 2 x 216 = 452, 20. The spots are offsets from there and
        // are used directly as image pixels, which needs a device pixel ratio of 1.
        const QPoint at = card->mapToScene({0, 0}).toPoint();
        // The points avoid the icon, the text and the buttons, where other colours would be read.
        // Moving parts of the card or changing its 200 x 190 size means choosing them again. For
        // the border, a glow of 0.65 gives a share of 0.7 + 0.195 = 0.895.
        const struct {
            const char *what;
            QPoint where;
            QColor expected;
        } spots[] = {
            {"face, left of the centre icon", {8, 130}, face},
            {"note strip, right of the note", {150, 12}, blend(face, QColor(0xFF, 0xB3, 0x00), 0.13)},
            {"border", {1, 100}, blend(face, red, 0.7 + glow * 0.3)},
        };
        for (const auto &spot : spots) {
            // A difference of 3 out of 255 per channel is let through for rounding in the drawing;
            // the message names the spot and both colours.
            const QColor seen = image.pixelColor(at + spot.where);
            QVERIFY2(std::abs(seen.red() - spot.expected.red()) <= 3 &&
                         std::abs(seen.green() - spot.expected.green()) <= 3 &&
                         std::abs(seen.blue() - spot.expected.blue()) <= 3,
                     qPrintable(QStringLiteral("%1: %2, expected %3")
                                    .arg(QLatin1String(spot.what), seen.name(), spot.expected.name())));
        }
    }

    void stickyNoteSlidesRestsAndReturns() {
        window = harness.loadWindow(R"(
import QtQuick
import QtQuick.Controls
import Mendora.Ui
import Mendora.Board
ApplicationWindow {
    ScrollingNote { objectName: "longNote"; width: 100; height: 22; text: "Patient prefers the left side — latex allergy" }
    ScrollingNote { objectName: "shortNote"; y: 30; width: 300; height: 22; text: "Fits" }
}
)",
                                    {320, 80});
        QQuickItem *note = item("longNote");
        const auto tick = [](QQuickItem *n) { QMetaObject::invokeMethod(n, "tick"); };
        const auto x = [note] { return note->property("contentX").toReal(); };
        const qreal end = note->property("maxScroll").toReal();
        // At 1.5 per tick, more than 30 means over twenty ticks of travel, so the long note really
        // overflows its width and has a way to slide.
        QVERIFY(end > 30);
        // Nothing below runs the event loop before the window is deleted, so the note's own timer
        // cannot add a tick between two checks.
        note->setProperty("contentX", 0); // the test drives every tick itself
        tick(note);
        QCOMPARE(x(), 1.5);
        int ticks = 1;
        // The limit of 1000 ticks ends the loop if the note never arrives. With an end of 100, for
        // example, 67 ticks would reach 100.5, which the note must cut back to 100.
        while (x() < end && ticks < 1000) {
            tick(note);
            ++ticks;
        }
        QCOMPARE(x(), end); // clamped to the end, never beyond
        tick(note);         // turns and rests
        // Counts the rest exactly: one tick turns the note round, twenty more leave it at the end,
        // and the one after those moves it back by a full step. A change to the resting time has
        // to be matched here.
        for (int i = 0; i < 20; ++i) {
            tick(note);
            QCOMPARE(x(), end);
        }
        tick(note);
        QCOMPARE(x(), end - 1.5); // then slides back

        // A text that fits has nowhere to go, so ticks must leave it at 0 instead of shaking it.
        QQuickItem *fits = item("shortNote");
        for (int i = 0; i < 5; ++i)
            tick(fits);
        QCOMPARE(fits->property("contentX").toReal(), 0.0);
        delete window;
        window = nullptr;
    }

    void aFreshBoard() {
        openBoard();
        QCOMPARE(item("gridBoard")->property("columns").toInt(), 5);
        // Both controls exist from the start and are only hidden while no page waits, so later
        // tests can wait for them to become visible.
        QVERIFY(!item("alertsButton")->isVisible());
        QVERIFY(!item("alertTicker")->isVisible());
    }

    void idleBoardWithANoteAndAStatus() {
        openBoard();
        // A sticky note: long press, "Sticky Note", type, Save; blanks around it are dropped.
        longPressForTheMenu(QStringLiteral("Op 3"));
        ViewHarness::click(item("roomMenuNote"));
        // Keys go to whatever has the focus in the window, so the dialog must be open before
        // anything is typed.
        QTRY_VERIFY(popup("stickyNoteDialog")->property("opened").toBool());
        ViewHarness::typeText(window, QStringLiteral("  Latex allergy - nitrile gloves only  "));
        ViewHarness::click(item("stickyNoteSave"));
        QTRY_COMPARE(card(QStringLiteral("Op 3"))->property("note").toString(),
                     QStringLiteral("Latex allergy - nitrile gloves only"));
        // The dialog has to be gone before the next long press, or it would catch the press meant
        // for the Op 2 card.
        QTRY_VERIFY(!popup("stickyNoteDialog")->property("visible").toBool());

        // A status: long press, "Room Status", the status.
        longPressForTheMenu(QStringLiteral("Op 2"));
        ViewHarness::click(item("roomMenuStatus"));
        QTRY_VERIFY(popup("statusDialog")->property("opened").toBool());
        // The rows are named by status index; 5 is "Checkout", the same pair as on the idle card
        // in cardsQml.
        ViewHarness::click(item("statusRow5"));
        QTRY_COMPARE(card(QStringLiteral("Op 2"))->property("statusLine").toString(),
                     QStringLiteral("Checkout"));
        QTRY_VERIFY(!popup("statusDialog")->property("visible").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("board_grid_idle"));
    }

    void pagesPulseTickAndClear() {
        openBoard();
        pageFromCard(QStringLiteral("Op 1"), QStringLiteral("Doctor Needed"));
        QTRY_VERIFY(card(QStringLiteral("Op 1"))->property("alerting").toBool());
        pageFromCard(QStringLiteral("Op 2"), QStringLiteral("Hygienist Needed"));
        QTRY_VERIFY(card(QStringLiteral("Op 2"))->property("alerting").toBool());

        QTRY_COMPARE(text("tickerText"), QStringLiteral("Op 1: Doctor Needed  |  Op 2: Hygienist Needed"));
        QCOMPARE(item("alertTicker")->property("stripColor").value<QColor>(),
                 QColor(QStringLiteral("#C62828")));
        // One toast is shown for two pages and it carries the later one, so the order in which the
        // rooms were paged decides the next checks.
        QTRY_VERIFY(item("alertToast")->isVisible());
        QCOMPARE(text("alertToastRoom"), QStringLiteral("Op 2"));
        QCOMPARE(text("alertToastType"), QStringLiteral("Hygienist Needed"));
        QCOMPARE(text("alertsButtonLabel"), QStringLiteral("2 Alerts"));
        // The toast slides open, so its height and its settled flag are both awaited before the
        // clicks and the screenshot that follow.
        QTRY_VERIFY(item("alertToast")->height() > 100 && item("alertToast")->property("settled").toBool());
        // Pulsing, both cards in the one rhythm, in eighths of the swing from 0.3 to 1.0.
        const auto glowOf = [this](const char *room) {
            return card(QString::fromLatin1(room))->property("glow").toReal();
        };
        const qreal glow = glowOf("Op 1");
        // Waiting for a first change puts the sampling just after a step, which leaves the longest
        // time to compare both cards before the next one.
        QTRY_VERIFY(glowOf("Op 1") != glow);
        for (int i = 0; i < 3; ++i) {
            const qreal now = glowOf("Op 1");
            QCOMPARE(glowOf("Op 2"), now);
            // One step is 0.7 / 8 = 0.0875. A glow of 0.65 gives 0.35 / 0.7 x 8 = 4, a whole step,
            // while 0.7 would give about 4.57 and fail. The tiny tolerance is for floating-point
            // error alone.
            const qreal eighths = (now - 0.3) / 0.7 * 8;
            QVERIFY2(std::abs(eighths - std::round(eighths)) < 1e-9 && now >= 0.3 && now <= 1.0,
                     qPrintable(QString::number(now)));
            QTRY_VERIFY(glowOf("Op 1") != now);
        }
        ViewHarness::saveScreenshot(window, QStringLiteral("board_grid_alerting"));

        // Clear on the toast takes the page off at once, and the toast with it.
        ViewHarness::click(item("alertToastClear"));
        QVERIFY(!card(QStringLiteral("Op 2"))->property("alerting").toBool());
        QVERIFY(!dashboard()->toasts()->alertVisible());
        QTRY_COMPARE(text("tickerText"), QStringLiteral("Op 1: Doctor Needed"));

        // Snooze on the card: the countdown badge appears.
        QQuickItem *op1 = card(QStringLiteral("Op 1"));
        ViewHarness::click(child(op1, "snoozeButton"));
        QTRY_VERIFY(child(op1, "snoozeBadge")->isVisible());
        const QString countdown = child(op1, "snoozeText")->property("text").toString();
        // The countdown is already running when it is read, so both "5m 00s" and "4m 58s" pass.
        QVERIFY2(QRegularExpression(QStringLiteral("^ZZZ [45]m \\d\\ds$")).match(countdown).hasMatch(),
                 qPrintable(countdown));
    }

    void snoozeOnTheToast() {
        openBoard();
        pageFromCard(QStringLiteral("Lab"), QStringLiteral("Doctor Needed"));
        // Slid fully open: its buttons lie inside the clipping slot, where a click reaches them.
        QTRY_VERIFY(dashboard()->toasts()->alertVisible() &&
                    item("alertToast")->property("settled").toBool() && item("alertToast")->height() > 100 &&
                    item("alertToast")->height() == item("alertToast")->implicitHeight());
        QCOMPARE(text("alertToastRoom"), QStringLiteral("Lab"));
        ViewHarness::click(item("alertToastSnooze"));
        QVERIFY(!dashboard()->toasts()->alertVisible()); // at once, before the server answers
        QQuickItem *lab = card(QStringLiteral("Lab"));
        QTRY_VERIFY(child(lab, "snoozeBadge")->isVisible());
        QVERIFY(lab->property("alerting").toBool()); // the alert stays on the board while snoozed
        // Cleared from the card's own button.
        ViewHarness::click(child(lab, "clearButton"));
        QTRY_VERIFY(!lab->property("alerting").toBool());
    }

    void tickerClearsEveryPage() {
        openBoard();
        DashboardController *d = dashboard();
        pageFromCard(QStringLiteral("Op 1"), QStringLiteral("Doctor Needed"));
        pageFromCard(QStringLiteral("Op 4"), QStringLiteral("Emergency"));
        QTRY_COMPARE(d->activeCount(), 2);
        QTRY_COMPARE(text("tickerText"), QStringLiteral("Op 1: Doctor Needed  |  Op 4: Emergency"));
        ThemeService::instance().setThemeById(QStringLiteral("light_modern"));
        QTRY_VERIFY(item("alertToast")->property("settled").toBool());
        QTRY_COMPARE(window->color(), ThemeService::instance().bg()); // the palettes' fade has ended
        ViewHarness::saveScreenshot(window, QStringLiteral("board_grid_light"));
        ThemeService::instance().load();
        ViewHarness::click(item("alertTicker")); // anywhere on the strip, not only on CLEAR ALL
        QCOMPARE(d->activeCount(), 0);
        QTRY_VERIFY(!item("alertTicker")->isVisible());
        QVERIFY(!d->toasts()->alertVisible());
    }

    void chatToast() {
        openBoard();
        // A colleague writes to everyone: the server's CHAT event raises the toast.
        mendora::server::User sender;
        sender.id = 1;
        sender.username = QStringLiteral("drpatel");
        sender.displayName = QStringLiteral("Dr. Patel");
        server->server().postChat(
            sender, QStringLiteral("Running five minutes late — please seat Mrs. Chen in Op 2"), 0);
        QTRY_VERIFY(item("chatToast")->height() > 40 && item("chatToast")->property("settled").toBool());
        QTRY_VERIFY(!item("alertToast")->isVisible()); // the cleared toast has slid shut
        QCOMPARE(text("chatToastSender"), QStringLiteral("Dr. Patel"));
        QAccessibleInterface *message = ViewHarness::accessible(item("chatToastMessage"));
        QVERIFY(message);
        QCOMPARE(message->role(), QAccessible::Notification);
        QCOMPARE(message->text(QAccessible::Name),
                 QStringLiteral("Dr. Patel: Running five minutes late — please seat Mrs. Chen in Op 2"));
        QCOMPARE(ViewHarness::accessible(item("chatToastClose"))->text(QAccessible::Name),
                 QStringLiteral("Close"));
        ViewHarness::saveScreenshot(window, QStringLiteral("board_chat_toast"));
        ViewHarness::click(item("chatToastClose"));
        QVERIFY(!dashboard()->toasts()->chatVisible());
    }

    void historyViews() {
        openBoard();
        // Op 2 paged twice: the first page is replaced by the second, which waits.
        pageFromCard(QStringLiteral("Op 2"), QStringLiteral("Assistant Needed"));
        pageFromCard(QStringLiteral("Op 2"), QStringLiteral("Doctor Needed"));
        QTRY_VERIFY(item("alertsButton")->isVisible());
        ViewHarness::click(item("alertHistoryButton"));
        QTRY_VERIFY(popup("historyDrawer")->property("opened").toBool());
        QVERIFY(!item("historyDrawerEmpty")->isVisible());
        const qreal h = popup("historyDrawer")->property("height").toReal();
        QVERIFY(qAbs(h - window->height() * 0.6) < 1);
        ViewHarness::saveScreenshot(window, QStringLiteral("board_history_drawer"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup("historyDrawer")->property("visible").toBool());

        ViewHarness::click(item("alertsButton"));
        QTRY_VERIFY(popup("historySheet")->property("opened").toBool());
        const auto entryNamed = [this](const QString &start) {
            for (QQuickItem *i : ViewHarness::allItems(window)) {
                QAccessibleInterface *entry = i->isVisible() ? ViewHarness::accessible(i) : nullptr;
                if (entry && entry->role() == QAccessible::ListItem &&
                    entry->text(QAccessible::Name).startsWith(start))
                    return entry->text(QAccessible::Name);
            }
            return QString();
        };
        QTRY_VERIFY(entryNamed(QStringLiteral("Op 2 — Assistant Needed"))
                        .endsWith(QStringLiteral("  · replaced by a newer page")));
        QVERIFY(entryNamed(QStringLiteral("Op 2 — Doctor Needed")).endsWith(QStringLiteral(", pending")));
        ViewHarness::saveScreenshot(window, QStringLiteral("board_history_sheet"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup("historySheet")->property("visible").toBool());
    }

    void tapOpensThePageSheetAndLongPressTheRoomMenu() {
        openBoard();
        QQuickItem *lab = card(QStringLiteral("Lab"));
        ViewHarness::click(lab);
        QTRY_VERIFY(popup("pageSheet")->property("opened").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("board_page_sheet"));
        // Every word on the screen reaches a screen reader.
        QVERIFY2(ViewHarness::unreadTexts(window).isEmpty(),
                 qPrintable(ViewHarness::unreadTexts(window).join(u'\n')));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup("pageSheet")->property("visible").toBool());

        // Press and release are sent apart here, unlike in longPressForTheMenu, to show that the
        // menu opens while the button is still held. The release then comes with the menu already
        // open, and the menu must survive it for the picture.
        const QPoint centre = lab->mapToScene(QPointF(lab->width() / 2, lab->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        QTRY_VERIFY(popup("roomMenu")->property("opened").toBool());
        QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
        ViewHarness::saveScreenshot(window, QStringLiteral("board_room_menu"));
        // Every word on the screen reaches a screen reader.
        QVERIFY2(ViewHarness::unreadTexts(window).isEmpty(),
                 qPrintable(ViewHarness::unreadTexts(window).join(u'\n')));
    }
};

MENDORA_TEST_MAIN(BoardViewTest)
#include "BoardViewTest.moc"
