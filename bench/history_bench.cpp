// Page History with 500 pages, offscreen with the software renderer: from the server's answer to the
// drawn list, and one keystroke in the search field to the redrawn list, each beside the time to
// merely read the same answer (its JSON parse and the entries). Targets: a keystroke's filter and
// redraw within one 16 ms frame.
#include "ScreenBench.h"
#include "history/PageHistory.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
QByteArray fiveHundredPages() {
    const char *types[] = {"Doctor Needed", "Hygienist Needed", "Assistant Needed", "Patient Ready",
                           "Nitrous Needed"};
    const char *colors[] = {"#C62828", "#1565C0", "#2E7D32", "#6A1B9A", "#EF6C00"};
    Json pages = Json::array();
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0));
    for (int i = 0; i < 500; ++i)
        pages.push_back({{"room", "Op " + std::to_string(i % 12 + 1)},
                         {"type", types[i % 5]},
                         {"color", colors[i % 5]},
                         {"created_at", start.addSecs(i * 2411).toString(Qt::ISODate).toStdString()},
                         {"acknowledged", i % 3 != 0}});
    return QByteArray::fromStdString(Json{{"pages", pages}}.dump());
}

} // namespace

int main(int argc, char *argv[]) {
    bench::ScreenProcess process(argc, argv);
    QQmlApplicationEngine &engine = *process.engine;
    const QByteArray body = fiveHundredPages();

    // The floor: reading the answer alone.
    qsizetype read = 0;
    const QList<double> parse = bench::timesMs(
        51, [&] { read = PageHistory::readPages(parseJsonBody(body), QDateTime::currentDateTime()).size(); });
    if (read != 500)
        return 1;

    // A server that answers every request with the 500 pages, noting when it answered.
    bench::AnsweringServer server(body);

    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
import QtQuick
import Mendora.History
Window {
    width: 1100; height: 700; visible: true; color: "black"
    HistoryScreen { anchors.fill: parent; serverUrl: "http://127.0.0.1:%1" }
}
)")
                          .arg(server.port())
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/history_bench.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QObject *controller = root->findChild<QObject *>(QStringLiteral("historyController"));
    auto *list = root->findChild<QQuickItem *>(QStringLiteral("historyList"));

    // Answer to drawn list: the first load, then reloads with F5.
    QList<double> drawn;
    for (int i = 0; i < 11; ++i) {
        if (i > 0)
            QMetaObject::invokeMethod(controller, "fetch");
        QEventLoop loaded;
        QObject::connect(controller, SIGNAL(fetchFinished()), &loaded, SLOT(quit()));
        QTimer::singleShot(5000, &loaded, &QEventLoop::quit);
        loaded.exec();
        if (!list->isVisible() || !bench::nextFrame(window))
            return 1;
        drawn << server.answered.nsecsElapsed() / 1e6;
    }

    // One keystroke each: "o" narrows the list, Backspace widens it again.
    auto *search = root->findChild<QQuickItem *>(QStringLiteral("historySearch"));
    search->forceActiveFocus();
    QList<double> keystroke;
    for (int i = 0; i < 40; ++i) {
        const bool type = i % 2 == 0;
        QKeyEvent press(QEvent::KeyPress, type ? Qt::Key_O : Qt::Key_Backspace, Qt::NoModifier,
                        type ? QStringLiteral("o") : QString());
        QKeyEvent release(QEvent::KeyRelease, type ? Qt::Key_O : Qt::Key_Backspace, Qt::NoModifier,
                          type ? QStringLiteral("o") : QString());
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(window, &press);
        QCoreApplication::sendEvent(window, &release);
        if (!bench::nextFrame(window))
            return 1;
        keystroke << t.nsecsElapsed() / 1e6;
    }

    std::printf("Page History, 500 pages, 1100x700, software renderer\n");
    std::printf("  reading the answer (JSON and entries), median of 51 : %7.2f ms\n", bench::median(parse));
    std::printf("  answer to drawn list, median of 11                   : %7.2f ms\n", bench::median(drawn));
    std::printf("  keystroke to redrawn list, median of 40              : %7.2f ms\n",
                bench::median(keystroke));
    std::printf("  keystroke to redrawn list, longest                   : %7.2f ms   (target <= 16)\n",
                *std::max_element(keystroke.begin(), keystroke.end()));
    return 0;
}
