/*
 * Signs in to an in-process server, loads its summary through AnalyticsController and passes the
 * result to the AnalyticsFormat readers, then repeats the load without a session token to see the
 * refusal reported.
 */
#include "InProcessServer.h"
#include "TestEnv.h"
#include "analytics/AnalyticsController.h"
#include "analytics/AnalyticsFormat.h"

#include <QSignalSpy>

using namespace AnalyticsFormat;

/// The report against the reference server's demo practice: every section it sends can be drawn.
class AnalyticsServerTest : public QObject {
    Q_OBJECT
    InProcessServer server;
    // A member, so it outlives the controllers the tests create and hand it to.
    TimeContext time;

    /// One load of the screen, as opening it does.
    void load(AnalyticsController &analytics) {
        analytics.setTimeContext(&time);
        analytics.setServerUrl(server.baseUrl());
        // Watches before open(), so the end of the load cannot be missed.
        QSignalSpy finished(&analytics, &AnalyticsController::loadFinished);
        analytics.open();
        QVERIFY(finished.wait());
        analytics.close();
    }

  private Q_SLOTS:
    void initTestCase() { QVERIFY2(server.started(), qPrintable(server.error())); }

    void theDemoSummaryIsDrawableInEverySection() {
        QVERIFY(!server.signInAs(QStringLiteral("drpatel"), QStringLiteral("1111")).isEmpty());
        AnalyticsController analytics;
        load(analytics);
        QCOMPARE(analytics.error(), QString());
        const Json &s = analytics.summary();
        QVERIFY(pagesPerRoom(s) && !pagesPerRoom(s)->isEmpty());
        QVERIFY(byHour(s) && !byHour(s)->isEmpty());
        QVERIFY(dailyTrend(s) && !dailyTrend(s)->isEmpty());
        QVERIFY(byType(s) && !byType(s)->isEmpty());
        // The && keeps an unreadable section from being dereferenced; averageResponse() is itself
        // empty when there are no rows.
        QVERIFY(responses(s) && averageResponse(*responses(s)));
        QVERIFY(insights(s));
        // The demo practice is built to show a bottleneck.
        QVERIFY(bottlenecks(s) && !bottlenecks(s)->isEmpty());
        QVERIFY(peakHour(s));
        QVERIFY(thisWeek(s) >= today(s));
    }

    void signedOutTheServerSaysNothing() {
        // Slots run in order of declaration, so the session of the test above may still be stored;
        // its removal is waited for before loading.
        QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken));
        AnalyticsController analytics;
        load(analytics);
        QCOMPARE(analytics.error(), QStringLiteral("Server returned 401"));
        QVERIFY(!analytics.hasData());
    }
};

MENDORA_TEST_MAIN(AnalyticsServerTest)
#include "AnalyticsServerTest.moc"
