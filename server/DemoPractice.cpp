/*
 * Fills a store with sample rooms, alert types, staff accounts, past pages and one chat message.
 * seedDemoPractice does all of it inside one store transaction, and the order matters: the history
 * picks from the rooms and alert types added just before it, and the greeting looks up a user
 * added from demoStaff. demoOperatoryMap stands apart and pairs operatory numbers with the names
 * of rooms seeded here.
 */
#include "DemoPractice.h"

#include "Store.h"

#include <QDateTime>

#include <random>

namespace mendora::server {

const QList<DemoStaff> &demoStaff() {
    // Built once on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QList<DemoStaff> staff = {
        {QStringLiteral("drpatel"), QStringLiteral("Dr. Priya Patel"), QStringLiteral("1111")},
        {QStringLiteral("drlee"), QStringLiteral("Dr. James Lee"), QStringLiteral("2222")},
        {QStringLiteral("maria"), QStringLiteral("Maria Gomez (Hygiene)"), QStringLiteral("3333")},
        {QStringLiteral("tom"), QStringLiteral("Tom Becker (Assistant)"), QStringLiteral("4444")},
        {QStringLiteral("frontdesk"), QStringLiteral("Front Desk"), QStringLiteral("5555")},
    };
    return staff;
}

std::vector<std::pair<QString, QString>> demoOperatoryMap() {
    // The second text of each pair must stay equal to a room name in seedDemoPractice.
    return {{QStringLiteral("1"), QStringLiteral("Op 1")},
            {QStringLiteral("2"), QStringLiteral("Op 2")},
            {QStringLiteral("3"), QStringLiteral("Op 3")},
            {QStringLiteral("4"), QStringLiteral("Op 4")},
            {QStringLiteral("5"), QStringLiteral("Op 5")}};
}

void seedDemoPractice(Store &store, int pinIterations, qint64 now) {
    struct R {
        const char *name, *color, *description;
    };
    static const R rooms[] = {
        {"Op 1", "#1565C0", "Operatory 1"},          {"Op 2", "#2E7D32", "Operatory 2"},
        {"Op 3", "#6A1B9A", "Operatory 3"},          {"Op 4", "#EF6C00", "Operatory 4"},
        {"Op 5", "#00838F", "Operatory 5"},          {"Front Desk", "#AD1457", "Reception and checkout"},
        {"Lab", "#5D4037", "Lab and sterilisation"}, {"X-Ray", "#455A64", "Pano and CBCT"},
    };
    struct T {
        const char *label, *color, *icon;
        int escalateAfter; // seconds
    };
    static const T types[] = {
        {"Doctor Needed", "#C62828", "medical_services", 120},
        {"Hygienist Needed", "#1565C0", "clean_hands", 300},
        {"Assistant Needed", "#2E7D32", "support_agent", 300},
        {"Nitrous Needed", "#6A1B9A", "air", 300},
        {"Emergency", "#D50000", "emergency", 30},
        {"Checkout", "#F9A825", "point_of_sale", 300},
    };

    store.transaction([&] {
        for (const R &r : rooms)
            store.addRoom(QString::fromUtf8(r.name), QString::fromLatin1(r.color),
                          QString::fromUtf8(r.description));
        for (const T &t : types)
            store.addAlertType(QString::fromUtf8(t.label), QString::fromLatin1(t.color),
                               QString::fromLatin1(t.icon), t.escalateAfter);
        for (const DemoStaff &s : demoStaff())
            store.addUser(s.username, s.displayName, hashPin(s.pin, pinIterations));

        // Two weeks of office hours, the same every time (fixed seed). Op 3 answers slowly, so the
        // analytics screen has a bottleneck to show.
        std::mt19937 rng(20240607);
        // Read only after the inserts above: the draws below index into these lists and need at
        // least six rooms and one alert type.
        const QList<Room> &board = store.rooms();
        const QList<AlertType> &alerts = store.alertTypes();
        const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
        // Runs from 14 days ago to yesterday, oldest day first, so no made-up page falls on today.
        for (int back = 14; back >= 1; --back) {
            const QDate day = today.addDays(-back);
            if (day.dayOfWeek() == 7)
                continue; // closed on Sundays
            // Saturdays get a flat 8 pages, other open days 18 to 29. Adding or removing a draw
            // from rng anywhere shifts every later value.
            const int count = day.dayOfWeek() == 6 ? 8 : 18 + int(rng() % 12);
            for (int i = 0; i < count; ++i) {
                // From 8:00 to 16:59. A draw of 95 gives minute 575, which is split below into
                // 9:35.
                const int minuteOfDay = 8 * 60 + int(rng() % (9 * 60));
                const Room &room = board[int(rng() % 6)]; // operatories and the front desk page most
                // 40 in 100 pages take the first type outright; the rest draw from the whole list,
                // the first included, so with six types it ends up with about half.
                const AlertType &type = alerts[int(rng() % 100) < 40 ? 0 : int(rng() % alerts.size())];
                Page p;
                p.roomId = room.id;
                p.roomName = room.name;
                p.roomColor = room.color;
                p.buttonTypeId = type.id;
                p.label = type.label;
                p.color = type.color;
                p.createdAt = QDateTime(day, QTime(minuteOfDay / 60, minuteOfDay % 60, int(rng() % 60)))
                                  .toMSecsSinceEpoch();
                const int slow = room.name == QLatin1String("Op 3") ? 200 : 0;
                // Answered after 20 to 139 seconds, or 220 to 339 in Op 3. A draw of 45 there
                // gives 265 seconds, stored as 265000 ms after creation.
                p.acknowledgedAt = p.createdAt + qint64(20 + slow + int(rng() % 120)) * 1000;
                store.addPage(p);
            }
        }
        // Without a frontdesk account the greeting is left out and the rest of the seeding stands.
        if (const auto desk = store.userByName(QStringLiteral("frontdesk"))) {
            ChatMessage hello;
            hello.userId = desk->id;
            hello.userName = desk->username;
            hello.displayName = desk->displayName;
            hello.message = QStringLiteral("Good morning, team! The schedule is full today.");
            hello.createdAt = now - 30 * 60 * 1000;
            store.addChat(hello);
        }
    });
}

} // namespace mendora::server
