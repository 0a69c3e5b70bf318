#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "audio/AudioService.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "settings/SoundSettingsController.h"
#include "ui/ThemeService.h"

using namespace std::chrono_literals;

/// Sound & Notifications through the window: switches, the volume slider, quiet hours with the
/// time picker, tone previews and the tone of each role, wide and narrow.
class SoundSettingsViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // One server serves the whole class: the tests set no routes on it and need just its address
    // to open the dashboard.
    FakeHttpServer server;

    /// The item with this objectName in the layout on show (both layouts are built), else any; it and
    /// text() hide the base's, which take the first item of that name.
    QQuickItem *item(const char *name) {
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == QLatin1String(name) && i->isVisible())
                return i;
        // Falls back to a hidden item, so that checks such as !item("mutedBadge")->isVisible()
        // have something to ask. Null is left for names that are not there at all, which is how a
        // test sees that the page has closed.
        return ViewHarness::find(window, QString::fromLatin1(name));
    }
    QString text(const char *name) { return item(name)->property("text").toString(); }
    // The controller belongs to the page's object tree and goes with it. Ask for it again after
    // the page was left and reopened, and do not keep the pointer.
    SoundSettingsController *settings() {
        return item("soundSettingsPage")->findChild<SoundSettingsController *>();
    }
    /// The visible control of this kind whose accessible name is `name`.
    QQuickItem *named(const char *objectName, const QString &name) {
        // Many controls share an objectName, such as one previewButton per tone, and the
        // accessible name tells them apart. Items without an accessible interface are skipped.
        for (QQuickItem *i : ViewHarness::allItems(window))
            if (i->objectName() == QLatin1String(objectName) && i->isVisible())
                if (QAccessibleInterface *a = ViewHarness::accessible(i);
                    a && a->text(QAccessible::Name) == name)
                    return i;
        // Null is a normal answer: while a tone plays, its button is called "Playing ..." and a
        // search for "Preview ..." finds nothing, which the waiting macros rely on.
        return nullptr;
    }
    // Searched in the page's object tree as a plain QObject, so its state is read through
    // properties such as "visible" and "opacity".
    QObject *picker() {
        return item("soundSettingsPage")->findChild<QObject *>(QStringLiteral("timePicker"));
    }
    // Returns a readable text in place of a null pointer, so a failed comparison shows what went
    // wrong.
    QString accessibleName(const char *name) {
        QAccessibleInterface *a = ViewHarness::accessible(item(name));
        return a ? a->text(QAccessible::Name) : QStringLiteral("(hidden from a screen reader)");
    }
    // The width picks the layout: the default 1200 gives the wide one, 700 the narrow one.
    void openSettings(QSize size = {1200, 760}) {
        window = harness.openDashboard(server.baseUrl(), size);
        QVERIFY(window);
        ViewHarness::click(item("soundSettingsButton"));
        QTRY_VERIFY(item("soundSettingsPage") && item("soundSettingsPage")->isVisible());
        // Loading ends some time after the page is shown; values read before that might not be the
        // stored ones.
        QTRY_VERIFY(!settings()->loading());
    }
    void showTab(const QString &title) {
        ViewHarness::click(named("settingsTab", title));
        QTRY_VERIFY(named("settingsTab", title));
    }

  private Q_SLOTS:
    // The audio service outlives each test, so it is reloaded after the preferences are cleared
    // and then set to sound on at 80%. Otherwise the muted state and the 70% left by
    // switchesReachTheStoreOnlyWhenSaved() would reach the next test.
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        AudioService::instance().reloadSettings();
        AudioService::instance().setSoundEnabled(true);
        AudioService::instance().setVolume(0.8);
        // Long enough to see a button in its playing look, and short enough for the previews test
        // to wait until it ends.
        harness.time().timings.previewLook = 300ms;
    }
    void cleanup() {
        delete window;
        // cleanup() also runs after tests that open no window, such as the five rows of
        // twelveHourTable(). The null makes its next delete do nothing instead of freeing the same
        // window twice.
        window = nullptr;
    }

    void opensWithTheDefaults() {
        openSettings();
        QCOMPARE(text("volumeText"), QStringLiteral("80%"));
        // The name is also the failure message, so it is clear which switch was off.
        for (const char *name : {"soundSwitch", "hapticsSwitch", "voiceSwitch"})
            QVERIFY2(item(name)->property("checked").toBool(), name);
        QVERIFY(!item("quietSwitch")->property("checked").toBool());
        // The time tiles belong to the quiet hours switch and stay hidden while it is off.
        QVERIFY(!item("quietStartTile")->isVisible());
        QVERIFY(!item("mutedBadge")->isVisible());
        // Nothing is stored for the roles after init(), so toneOf() has to come up with these
        // tones itself.
        const QHash<QString, QString> defaults{{"emergency", "alarm_rapid"},
                                               {"doctor needed", "chime_high"},
                                               {"doctor exam", "chime_high"},
                                               {"hygienist needed", "chime_mellow"},
                                               {"assistant needed", "chime_mellow"},
                                               {"nitrous needed", "chime_mellow"},
                                               {"default", "ping"}};
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            QCOMPARE(settings()->toneOf(it.key()), it.value());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("settings_wide_tones"));
        showTab("ROLE ASSIGN");
        // The accessible name joins role and tone label. "Digital Alert" is the label of
        // alarm_rapid, the tone expected for "emergency" in the table above.
        QVERIFY(named("toneChoice", "Emergency: Digital Alert")->property("chosen").toBool());
        ViewHarness::saveScreenshot(window, QStringLiteral("settings_wide_roles"));
        showTab("PRIORITY");
        QVERIFY(
            ViewHarness::findText(window, QStringLiteral("Doctor alerts — preempt Normal and Low sounds.")));
        ViewHarness::saveScreenshot(window, QStringLiteral("settings_wide_priority"));
    }

    void switchesReachTheStoreOnlyWhenSaved() {
        openSettings();
        ViewHarness::click(item("soundSwitch"));
        // The badge follows the unsaved state of the page, so it appears although nothing has been
        // stored yet.
        QTRY_VERIFY(item("mutedBadge")->isVisible());
        // Leaving without saving: nothing stored, the player unchanged.
        ViewHarness::click(item("backButton"));
        QTRY_VERIFY(!item("soundSettingsPage"));
        // The fallback is the opposite of the expected value, so a missing key cannot pass as
        // "sound on".
        QVERIFY(Preferences::instance().getBool(PrefKeys::soundEnabled, false));
        QVERIFY(AudioService::instance().soundEnabled());

        // Off again, then a step of the slider saves everything, the switch included.
        ViewHarness::click(item("soundSettingsButton"));
        QTRY_VERIFY(item("soundSettingsPage") && !settings()->loading());
        // The reopened page starts from the stored values again, so the switch flipped earlier and
        // never saved is back on.
        QVERIFY(!item("mutedBadge")->isVisible());
        ViewHarness::click(item("soundSwitch"));
        // The focus is set through accessibility because a mouse click on the slider could itself
        // change the volume, and the step below counts from 80%.
        QVERIFY(ViewHarness::accessibleAction(item("volumeSlider"),
                                              QAccessibleActionInterface::setFocusAction()));
        QTRY_VERIFY(item("volumeSlider")->hasActiveFocus());
        // One key press is one step of ten points, from 80% to 70%.
        QTest::keyClick(window, Qt::Key_Left);
        QTRY_COMPARE(text("volumeText"), QStringLiteral("70%"));
        // Here the fallback is true, so only a stored false ends the wait.
        QTRY_VERIFY(!Preferences::instance().getBool(PrefKeys::soundEnabled, true));
        // QCOMPARE compares doubles with a tolerance, so a rounding error from a step such as 0.8
        // - 0.1 does not matter.
        QCOMPARE(Preferences::instance().getDouble(PrefKeys::alertVolume, 0), 0.7);
        // None of these settings was touched. init() cleared them, so finding their keys shows
        // that the slider step stored the whole page and not just the volume.
        for (const QString &key :
             {PrefKeys::hapticsEnabled, PrefKeys::ttsEnabled, PrefKeys::quietHoursEnabled,
              PrefKeys::quietStartHour, PrefKeys::quietEndMin, PrefKeys::chimeRole("default")})
            QVERIFY2(Preferences::instance().contains(key), qPrintable(key));
        QVERIFY(!AudioService::instance().soundEnabled());
        QCOMPARE(AudioService::instance().volume(), 0.7);

        // "Save" says so.
        ViewHarness::click(item("saveSettingsButton"));
        QTRY_VERIFY(ViewHarness::findText(window, QStringLiteral("Settings saved")));
    }

    void previewsShowTheirPlayingLook() {
        openSettings();
        // The pointer stays usable while the button's accessible name changes between "Preview"
        // and "Playing"; it is clicked twice below.
        QQuickItem *classic = named("previewButton", "Preview Classic Paging");
        QQuickItem *soft = named("previewButton", "Preview Soft Bell");
        QVERIFY(classic && soft);
        // With sounds off a preview does nothing.
        ViewHarness::click(item("soundSwitch"));
        ViewHarness::click(classic);
        // An empty name means that no preview is running.
        QCOMPARE(settings()->previewing(), QString());
        QVERIFY(named("previewButton", "Preview Classic Paging"));
        ViewHarness::click(item("soundSwitch"));
        // A second preview takes the look over; it lasts its time after that one.
        ViewHarness::click(classic);
        QTRY_VERIFY(named("previewButton", "Playing Classic Paging"));
        ViewHarness::click(named("previewButton", "Preview Soft Bell"));
        QTRY_VERIFY(named("previewButton", "Playing Soft Bell"));
        // Just one tone has the playing look at a time: when Soft Bell takes it, Classic Paging
        // must already be back to its normal name.
        QVERIFY(named("previewButton", "Preview Classic Paging"));
        ViewHarness::saveScreenshot(window, QStringLiteral("settings_previewing"));
        // No click ends the preview; the look runs out by itself after the 300 ms set in init().
        QTRY_VERIFY(named("previewButton", "Preview Soft Bell"));
        QCOMPARE(settings()->previewing(), QString());
    }

    void quietHoursInTwelveHourForm() {
        openSettings();
        ViewHarness::click(item("quietSwitch"));
        QTRY_VERIFY(item("quietStartTile")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window)); // laid out where it is drawn
        QVERIFY(Preferences::instance().getBool(PrefKeys::quietHoursEnabled, false)); // flipping saves
        QVERIFY(item("quietSwitch")->property("checked").toBool());
        QCOMPARE(accessibleName("quietStartTile"), QStringLiteral("Silence from 12:00 PM"));
        QCOMPARE(accessibleName("quietEndTile"), QStringLiteral("Until 1:00 PM"));

        // 12:05 AM: the hour stays 12, five minutes up, PM off.
        QSignalSpy asked(settings(), &SoundSettingsController::timeRequested);
        ViewHarness::click(item("quietStartTile"));
        QTRY_COMPARE(asked.size(), 1);
        QTRY_VERIFY(picker()->property("visible").toBool());
        QTRY_COMPARE(picker()->property("opacity").toReal(), 1.0); // faded in
        ViewHarness::saveScreenshot(window, QStringLiteral("settings_time_picker"));
        // Every control of the picker lies inside its frame.
        const auto *frame = picker()->property("background").value<QQuickItem *>();
        QVERIFY(frame);
        const QRectF inside = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        for (const char *name : {"hourBox", "minuteBox", "pmSwitch"}) {
            const QQuickItem *control = item(name);
            const QRectF at = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
            QVERIFY2(inside.contains(at), name);
        }
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::click(item("minuteBox"));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(window, Qt::Key_Up);
        ViewHarness::click(item("pmSwitch"));
        ViewHarness::click(item("timeOk"));
        QTRY_COMPARE(accessibleName("quietStartTile"), QStringLiteral("Silence from 12:05 AM"));
        QCOMPARE(Preferences::instance().getInt(PrefKeys::quietStartHour, -1), 0);
        QCOMPARE(Preferences::instance().getInt(PrefKeys::quietStartMin, -1), 5);

        // Cancel changes nothing.
        ViewHarness::click(item("quietEndTile"));
        QTRY_VERIFY(picker()->property("visible").toBool());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::click(item("pmSwitch"));
        ViewHarness::click(item("timeCancel"));
        QTRY_VERIFY(!picker()->property("visible").toBool());
        QCOMPARE(settings()->endText(), QStringLiteral("1:00 PM"));
        QCOMPARE(Preferences::instance().getInt(PrefKeys::quietEndHour, -1), 13);
    }

    // The rows sit where the two clock forms part: hour 0 becomes 12 AM, 12 stays 12 but is PM,
    // 11:59 is the last minute of AM, and from 13 on twelve is taken off. Minutes keep two digits,
    // as in "1:07 PM".
    void twelveHourTable_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("shown");
        QTest::newRow("00:05") << 0 << 5 << "12:05 AM";
        QTest::newRow("12:00") << 12 << 0 << "12:00 PM";
        QTest::newRow("11:59") << 11 << 59 << "11:59 AM";
        QTest::newRow("13:07") << 13 << 7 << "1:07 PM";
        QTest::newRow("23:30") << 23 << 30 << "11:30 PM";
    }
    void twelveHourTable() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, shown);
        // A static function, so these rows need neither a window nor a controller.
        QCOMPARE(SoundSettingsController::twelveHour(hour, minute), shown);
    }

    void aRoleToneReachesThePlayer() {
        // Stored before the page opens, because the controller reads the tones while loading.
        Preferences::instance().setString(PrefKeys::chimeRole("nitrous needed"),
                                          QStringLiteral("no_such_tone"));
        openSettings();
        showTab("ROLE ASSIGN");
        // An unknown stored tone shows as Ping.
        QVERIFY(named("toneChoice", "Nitrous Needed: Ping")->property("chosen").toBool());
        ViewHarness::click(named("toneChoice", "Doctor Needed: Digital Alert"));
        QTRY_VERIFY(named("toneChoice", "Doctor Needed: Digital Alert")->property("chosen").toBool());
        // Choosing a tone stores it at once, with no click on the save button.
        QCOMPARE(Preferences::instance().getString(PrefKeys::chimeRole("doctor needed")),
                 QStringLiteral("alarm_rapid"));
        // Asks the running player too: it must already use the new tone's sound file, without a
        // restart or a reload by the test.
        QCOMPARE(AudioService::instance().profileForKey(QStringLiteral("doctor needed")).asset,
                 QStringLiteral("sounds/alarm_rapid.wav"));
        // The tone library lists the role under its new tone.
        showTab("TONE LIBRARY");
        // Index 2 is the Digital Alert entry, so this line depends on the order of the tone list.
        // Emergency has that tone by default, and Doctor Needed has moved there from chime_high.
        QCOMPARE(settings()->tones().at(2).toMap().value("roles").toStringList(),
                 (QStringList{"Emergency", "Doctor Needed"}));
    }

    void narrowPinsTheTabBar() {
        openSettings({700, 760});
        QVERIFY(item("soundSwitch")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("settings_narrow"));
        showTab("ROLE ASSIGN");
        auto *page = ViewHarness::find<QQuickItem>(window, QStringLiteral("soundSettingsPage"));
        QQuickItem *tab = named("settingsTab", "ROLE ASSIGN");
        // The page shown is laid out (its layouts settle their sizes before a frame is drawn)
        // before anyone can scroll it.
        ViewHarness::waitForFrame(window);
        const qreal before = tab->mapToItem(page, QPointF()).y();
        // Scrolled to the end: the tab bar stays under the title bar.
        ViewHarness::wheel(window, QPointF(350, 500), -120); // the mouse wheel, down
        const qreal titleBottom = 56;
        QTRY_VERIFY(tab->mapToItem(page, QPointF()).y() < before);
        QTRY_COMPARE(tab->mapToItem(page, QPointF()).y(), titleBottom);
        ViewHarness::saveScreenshot(window, QStringLiteral("settings_narrow_pinned"));
    }
};

MENDORA_TEST_MAIN(SoundSettingsViewTest)
#include "SoundSettingsViewTest.moc"
