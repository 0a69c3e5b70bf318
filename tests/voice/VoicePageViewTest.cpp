#include "InProcessServer.h"
#include "SpokenPhrases.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "board/DashboardController.h"
#include "ui/ThemeService.h"
#include "voice/VoicePageController.h"
#include "voice/recognizer/PocketSphinxRecognizer.h"

#include <QStandardPaths>

using namespace std::chrono_literals;

/// The voice page dialog through the window: the title bar's button, the microphone, what was heard
/// and matched, and "Send Page" paging the reference server once.
class VoicePageViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    // One directory serves every test of the class, since QtTest runs them all on the same object;
    // the sound files written here go when that object is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<InProcessServer> server;
    std::unique_ptr<PocketSphinxRecognizer> recognizer;

    // The dialog is searched as a plain QObject below the dashboard screen, anew at each call, so
    // no pointer is kept across the window that cleanup() deletes. The callers dereference the
    // result, so the dashboard must be open first.
    QObject *voiceDialog() {
        return item("dashboardScreen")->findChild<QObject *>(QStringLiteral("voicePageDialog"));
    }
    // The border is a grouped property, so it is reached as an object of its own. The colour is
    // the one shown at this moment, which may be part way through a fade: wait for it rather than
    // compare once.
    QColor micRing() {
        auto *background = item("micButton")->property("background").value<QQuickItem *>();
        return background->property("border").value<QObject *>()->property("color").value<QColor>();
    }
    // A Qt Quick popup is "opened" only when its enter transition has ended, but stays "visible"
    // until its exit transition has ended. Tests therefore wait for dialogOpen() after opening and
    // for !dialogVisible() after closing.
    bool dialogOpen() { return voiceDialog()->property("opened").toBool(); }
    bool dialogVisible() { return voiceDialog()->property("visible").toBool(); }

    /// The dashboard on the demo practice, live, with the recogniser installed (or none).
    void openLiveDashboard() {
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QTRY_VERIFY(item("gridBoard")->isVisible());
    }

    /// Opens the dialog with the title bar's button; the first time, once the model has loaded.
    void openVoiceDialog() {
        ViewHarness::click(item("voicePageButton"));
        QTRY_VERIFY_WITH_TIMEOUT(dialogOpen(), 20000);
        QVERIFY(item("dashboardScreen")->findChild<VoicePageController *>()->speechAvailable());
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        harness.time().timings.voicePause = 600ms;
        // A new server for each test keeps rooms added and pages sent by one test out of the next,
        // which the checks for an empty page store rely on.
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
        // install() is handed a raw pointer while this member keeps ownership, so the recogniser
        // has to outlive the window that uses it.
        recognizer = std::make_unique<PocketSphinxRecognizer>(PocketSphinxRecognizer::Input::Files);
        SpeechRecognizer::install(recognizer.get());
    }
    // QtTest calls this after a failed test too. The window goes first, because what runs in it
    // uses both the recogniser and the server.
    void cleanup() {
        delete window;
        window = nullptr;
        recognizer.reset();
        server.reset();
    }

    void aMicrophonePluggedInLaterIsFoundAtTheNextTap() {
        // A recogniser that finds no microphone, then finds one.
        struct Unplugged : SpeechRecognizer {
            int looks = 0;
            bool plugged = false;
            QCoro::Task<bool> initialize() override {
                ++looks;
                co_return plugged;
            }
            [[nodiscard]] QString unavailableReason() const override {
                return plugged ? QString() : QStringLiteral("No microphone found");
            }
        } unplugged;
        SpeechRecognizer::install(&unplugged);
        openLiveDashboard();
        QCOMPARE(unplugged.looks, 0); // nothing of speech recognition before the first Voice Page
        ViewHarness::click(item("voicePageButton"));
        QTRY_VERIFY(ViewHarness::findText(
            window, QStringLiteral("Speech recognition not available: No microphone found")));
        QVERIFY(!dialogVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("voice_page_no_microphone"));
        unplugged.plugged = true;
        const int looked = unplugged.looks;
        ViewHarness::click(item("voicePageButton"));
        QTRY_VERIFY(dialogOpen());
        QCOMPARE(unplugged.looks, looked + 1); // looked again at the tap
        ViewHarness::click(item("voiceCloseButton"));
        QTRY_VERIFY(!dialogVisible());
        SpeechRecognizer::install(recognizer.get());
    }

    // With no recogniser at all there is no reason to quote, so the message differs from the one
    // shown when a recogniser is installed but finds no microphone.
    void withoutSpeechTheButtonSaysSo() {
        SpeechRecognizer::install(nullptr);
        openLiveDashboard();
        ViewHarness::click(item("voicePageButton"));
        QTRY_VERIFY(ViewHarness::findText(
            window, QStringLiteral("Speech recognition not available on this device.")));
        QVERIFY(!dialogVisible());
    }

    void namesNothingCanSayOpenTheDialogAndAreLeftToTouch() {
        // Rooms named in scripts the recogniser cannot say, and one of digits only.
        for (const char *name : {"Операционная", "Αίθουσα", "手术室", "12"})
            server->server().store().addRoom(QString::fromUtf8(name), QStringLiteral("#1565C0"), QString());
        openLiveDashboard();
        // Waits until the added rooms have reached the board, so that the dialog opens with them
        // among its names.
        QTRY_VERIFY(ViewHarness::findText(window, QStringLiteral("手术室")));
        // The spy and the expected message are both set up before the dialog opens, or they could
        // miss what opening it sets off. QtTest also fails the test if the expected message never
        // comes.
        QSignalSpy prepared(recognizer.get(), &PocketSphinxRecognizer::prepared);
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("voice paging cannot say .*手术室")));
        openVoiceDialog();
        QTRY_COMPARE_WITH_TIMEOUT(prepared.size(), 1, 10000);
        QCOMPARE(prepared.first().at(0).toString(), QString()); // the grammar of what can be said
        QCOMPARE(text("voiceStatus"), VoicePageController::kIdleStatus);
        ViewHarness::saveScreenshot(window, QStringLiteral("voice_page_unsayable_names"));
    }

    void speakAPageAndSendIt() {
        MENDORA_REQUIRE_REAL_PART(!QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty(),
                                  "espeak-ng");
        openLiveDashboard();
        openVoiceDialog();
        QCOMPARE(text("voiceStatus"), VoicePageController::kIdleStatus);
        QCOMPARE(text("micHint"), QStringLiteral("Tap to speak"));
        QVERIFY(!item("transcriptBox")->isVisible());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("voice_page_idle"));

        // Only the alert type, said at the pace of speech: the transcript grows while listening.
        recognizer->setRealTime(true);
        recognizer->queueAudioFile(SpokenPhrases::say(dir.path(), "nitrous please", "en-us", 300, 1500));
        QStringList transcripts;
        // The text item comes from QML and offers no C++ signal to point to, hence the connection
        // by name. It also needs transcriptChanged() to be a slot known to the meta-object.
        connect(item("transcript"), SIGNAL(textChanged(QString)), this, SLOT(transcriptChanged()));
        m_transcripts = &transcripts;
        ViewHarness::click(item("micButton"));
        QTRY_COMPARE(text("micHint"), QStringLiteral("Tap to stop"));
        QCOMPARE(text("voiceStatus"), QStringLiteral("Listening…"));
        QTRY_VERIFY(item("transcriptBox")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("voice_page_listening"));
        // The hint turning back to "Tap to speak" marks the end of the listen, so the status read
        // next is the outcome and no longer "Listening…".
        QTRY_COMPARE_WITH_TIMEOUT(text("micHint"), QStringLiteral("Tap to speak"), 15000);
        m_transcripts = nullptr;
        QVERIFY2(text("voiceStatus") == QStringLiteral("Alert matched — select a room below."),
                 qPrintable(text("transcript")));
        QCOMPARE(item("voiceStatus")->property("color").value<QColor>(),
                 ThemeService::instance().silverDim());
        QVERIFY(!item("sendPageButton")->isVisible());
        // Growth is judged by length: "nitrous" with 7 characters followed by "nitrous please"
        // with 14 would pass, while a transcript that appears only once, complete, would not.
        QVERIFY2(transcripts.size() >= 2 && transcripts.first().size() < transcripts.last().size(),
                 qPrintable(transcripts.join(" / ")));
        ViewHarness::saveScreenshot(window, QStringLiteral("voice_page_partial_match"));

        // Room and type: the matched card, then one page on "Send Page".
        recognizer->setRealTime(false);
        recognizer->queueAudioFile(SpokenPhrases::say(dir.path(), "doctor needed in op two", "en-us"));
        ViewHarness::click(item("micButton"));
        // The status still holds the first listen's outcome at the click, so waiting for this new
        // text cannot be satisfied by the old state.
        QTRY_COMPARE_WITH_TIMEOUT(text("voiceStatus"), QStringLiteral("Matched! Tap Send to page."), 15000);
        QCOMPARE(item("voiceStatus")->property("color").value<QColor>(), ThemeService::instance().success());
        QCOMPARE(text("matchText"), QStringLiteral("Op 2 → Doctor Needed"));
        QVERIFY(item("sendPageButton")->isVisible());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        // The microphone's ring has faded back to its idle colour before the picture.
        QTRY_COMPARE(micRing(), ThemeService::instance().silverDim());
        ViewHarness::saveScreenshot(window, QStringLiteral("voice_page_matched"));
        // A match alone must page nobody; the store is still empty until the button is clicked.
        QVERIFY(server->server().store().activePages().isEmpty());
        ViewHarness::click(item("sendPageButton"));
        QTRY_VERIFY(!dialogVisible());
        // The badge is waited for first, so the page has gone through before the store is read.
        QTRY_COMPARE(text("activeBadgeText"), QStringLiteral("1 ACTIVE"));
        const auto pages = server->server().store().activePages();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().roomName, QStringLiteral("Op 2"));
        QCOMPARE(pages.first().label, QStringLiteral("Doctor Needed"));
    }

    void closingWhileListeningStopsTheRecogniser_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("tap outside") << "outside";
        QTest::newRow("close button") << "button";
        QTest::newRow("Escape") << "escape";
    }
    void closingWhileListeningStopsTheRecogniser() {
        QFETCH(QString, how);
        // 16000 × 6 = 96000 zero samples, which last six seconds at 16 kHz.
        QVERIFY(SpokenPhrases::writeWav16k(dir.filePath("silence.wav"), std::vector<int16_t>(16000 * 6, 0)));
        openLiveDashboard();
        openVoiceDialog();
        recognizer->setRealTime(true); // six seconds of silence: listening lasts until closed
        recognizer->queueAudioFile(dir.filePath("silence.wav"));
        ViewHarness::click(item("micButton"));
        // Listening has to be under way before the dialog is closed, or the check that closing
        // stops it would prove nothing.
        QTRY_VERIFY(recognizer->isListening());
        QCOMPARE(text("micHint"), QStringLiteral("Tap to stop"));
        if (how == u"outside")
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, window->height() - 10));
        else if (how == u"button")
            ViewHarness::click(item("voiceCloseButton"));
        else
            QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialogVisible());
        // Checked at once and not waited for: given time, the recogniser would also stop by itself
        // at the end of the silence.
        QVERIFY(!recognizer->isListening());
        QVERIFY(server->server().store().activePages().isEmpty());
    }

    void speechDrownedByNoiseSaysSoAndOffersNothing() {
        MENDORA_REQUIRE_REAL_PART(!QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty(),
                                  "espeak-ng");
        openLiveDashboard();
        openVoiceDialog();
        // The clean file is kept because the second half of the test plays it again without the
        // noise.
        const QString said = SpokenPhrases::say(dir.path(), "doctor needed in op two", "en-us");
        recognizer->queueAudioFile(SpokenPhrases::withNoise(dir.path(), said, 5));
        ViewHarness::click(item("micButton"));
        QTRY_COMPARE_WITH_TIMEOUT(text("micHint"), QStringLiteral("Tap to speak"), 15000);
        QCOMPARE(text("voiceStatus"), VoicePageController::kTooNoisyStatus);
        QVERIFY(!item("sendPageButton")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("voice_page_too_noisy"));

        // The same words said clearly are heard: the noise line does not stay.
        recognizer->queueAudioFile(said);
        ViewHarness::click(item("micButton"));
        QTRY_COMPARE_WITH_TIMEOUT(text("voiceStatus"), QStringLiteral("Matched! Tap Send to page."), 15000);
        QCOMPARE(text("matchText"), QStringLiteral("Op 2 → Doctor Needed"));
    }

    void aListenThatCannotStartLeavesListening() {
        openLiveDashboard();
        openVoiceDialog();
        ViewHarness::click(item("micButton")); // no audio queued: the recogniser refuses
        QTRY_COMPARE(text("voiceStatus"), QStringLiteral("Could not start listening: no audio file queued"));
        QCOMPARE(text("micHint"), QStringLiteral("Tap to speak"));
        // A screen reader's press on the microphone tries again.
        QVERIFY(ViewHarness::accessibleAction(item("micButton"), QAccessibleActionInterface::pressAction()));
        QTRY_COMPARE(text("voiceStatus"), QStringLiteral("Could not start listening: no audio file queued"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialogVisible());
    }

  public Q_SLOTS:
    // Public on purpose: QtTest runs private slots as tests, and this one is only a receiver for
    // the transcript's signal. Changes made while the box is hidden are not part of what the user
    // sees and are dropped.
    void transcriptChanged() {
        if (m_transcripts && item("transcriptBox")->isVisible())
            m_transcripts->append(text("transcript"));
    }

  private:
    // Set while speakAPageAndSendIt() collects the transcripts of its first listen; the slot
    // ignores changes while it is null.
    QStringList *m_transcripts = nullptr;
};

MENDORA_TEST_MAIN(VoicePageViewTest)
#include "VoicePageViewTest.moc"
