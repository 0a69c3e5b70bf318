// Analytics & Insights with a summary of 30 rooms, 24 hours and 14 days, offscreen with the software
// renderer: from the server's answer to the drawn report, for a screen just opened (its charts built)
// and for a reload of an open one, each beside the time to merely read the same answer (its JSON
// parse and the report's rows). Target: the report drawn within 50 ms of the answer.
#include "ScreenBench.h"
#include "analytics/AnalyticsReport.h"

#include <QQmlComponent>
#include <QQuickItem>

#include <cstdio>

namespace {
QByteArray summary() {
    const char *colors[] = {"#C62828", "#1565C0", "#2E7D32", "#6A1B9A", "#EF6C00"};
    Json rooms = Json::array(), responses = Json::array(), hours = Json::array(), days = Json::array(),
         types = Json::array();
    for (int i = 0; i < 30; ++i) {
        const std::string name =
            i % 3 == 0 ? "Hygiene Room " + std::to_string(i + 1) : "Operatory " + std::to_string(i + 1);
        rooms.push_back({{"name", name}, {"count", 20 + (i * 37) % 90}, {"color", colors[i % 5]}});
        responses.push_back({{"name", name}, {"avg_seconds", 30.5 + (i * 53) % 240}, {"total", 10 + i}});
    }
    for (int h = 0; h < 24; ++h)
        hours.push_back({{"hour", h}, {"count", h < 7 || h > 19 ? 0 : 5 + (h * 13) % 40}});
    for (int d = 1; d <= 14; ++d)
        days.push_back(
            {{"day", QDate(2026, 3, d).toString(Qt::ISODate).toStdString()}, {"count", 40 + (d * 29) % 60}});
    const char *labels[] = {"Doctor Needed", "Hygienist Needed", "Assistant Needed", "Patient Ready",
                            "Nitrous Needed"};
    for (int t = 0; t < 5; ++t)
        types.push_back({{"label", labels[t]}, {"count", 100 + t * 40}, {"color", colors[t]}});
    const Json summary{{"today", 42},
                       {"this_week", 311},
                       {"peak_hour", {{"hour", 10}, {"count", 57}}},
                       {"avg_response_seconds", responses},
                       {"insights", {"Op 4 waits longest in the mornings", "Tuesdays are the busiest day"}},
                       {"bottlenecks", {{{"name", "Operatory 4"}, {"avg_seconds", 260.0}, {"total", 13}}}},
                       {"pages_per_room", rooms},
                       {"by_hour", hours},
                       {"daily_trend", days},
                       {"by_type", types}};
    return QByteArray::fromStdString(summary.dump());
}

/// Waits for the controller's load to finish, then for the frame that shows the report; false when
/// either never comes.
bool loadedAndDrawn(QObject *controller, QQuickItem *report, QQuickWindow *window) {
    QEventLoop loaded;
    QObject::connect(controller, SIGNAL(loadFinished()), &loaded, SLOT(quit()));
    QTimer::singleShot(5000, &loaded, &QEventLoop::quit);
    loaded.exec();
    return report->isVisible() && bench::nextFrame(window);
}
} // namespace

int main(int argc, char *argv[]) {
    bench::ScreenProcess process(argc, argv);
    QQmlApplicationEngine &engine = *process.engine;
    const QByteArray body = summary();

    // The floor: reading the answer alone.
    qsizetype rooms = 0;
    const QList<double> parse = bench::timesMs(51, [&] {
        rooms = AnalyticsReport::build(parseJsonBody(body)).value(QStringLiteral("rooms")).toList().size();
    });
    if (rooms != 30)
        return 1;

    bench::AnsweringServer server(body);
    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
import QtQuick
import Mendora.Analytics
Window {
    id: window
    width: 1100; height: 700; visible: true; color: "black"
    property bool shown: true
    Loader { anchors.fill: parent; active: window.shown
             sourceComponent: AnalyticsScreen { serverUrl: "http://127.0.0.1:%1" } }
}
)")
                          .arg(server.port())
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/analytics_bench.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    // A screen just opened: its charts are built for the first answer.
    QList<double> opened;
    QObject *controller = nullptr;
    QQuickItem *report = nullptr;
    for (int i = 0; i < 7; ++i) {
        root->setProperty("shown", false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last screen gone
        root->setProperty("shown", true);
        controller = root->findChild<QObject *>(QStringLiteral("analyticsController"));
        report = root->findChild<QQuickItem *>(QStringLiteral("analyticsReport"));
        if (!controller || !report || !loadedAndDrawn(controller, report, window))
            return 1;
        opened << server.answered.nsecsElapsed() / 1e6;
    }

    // Refresh on the open screen: the loading view, then the report again.
    QList<double> reloaded;
    for (int i = 0; i < 11; ++i) {
        QMetaObject::invokeMethod(controller, "refresh");
        if (!loadedAndDrawn(controller, report, window))
            return 1;
        reloaded << server.answered.nsecsElapsed() / 1e6;
    }

    std::printf("Analytics & Insights, 30 rooms, 24 hours, 14 days, 1100x700, software renderer\n");
    std::printf("  reading the answer (JSON and report rows), median of 51 : %7.2f ms\n",
                bench::median(parse));
    std::printf("  answer to drawn report, screen just opened, median of 7  : %7.2f ms   (target <= 50)\n",
                bench::median(opened));
    std::printf("  answer to drawn report, Refresh, median of 11            : %7.2f ms   (target <= 50)\n",
                bench::median(reloaded));
    std::printf("  the run's first screen, loading Qt Charts               : %7.2f ms\n", opened.first());
    opened.removeFirst();
    std::printf("  longest of the others                                    : %7.2f ms\n",
                std::max(*std::max_element(opened.begin(), opened.end()),
                         *std::max_element(reloaded.begin(), reloaded.end())));
    return 0;
}
