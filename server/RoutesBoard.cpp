// Board, staff list and profile, paging, history, analytics and bridge routes.

#include "Analytics.h"
#include "LiveHub.h"
#include "PagingServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTcpSocket>

namespace mendora::server {

namespace {
// Registers the HTTP handlers behind the room board: staff names, raising and clearing pages,
// snoozing, room status and notes, analytics and the database bridge. A handler that changes
// something checks its input first and throws HttpError to refuse it, then writes to the store,
// and only afterwards tells the live boards through the hub. Pages are also known to the
// escalation tracker, so clearing, answering, announcing and snoozing must update it along with
// the store. Handlers answer by returning a Reply, except for the bridge test, which answers later
// from a callback.
const QStringList kStatuses = {QStringLiteral("available"),      QStringLiteral("patient_waiting"),
                               QStringLiteral("patient_seated"), QStringLiteral("ready_for_doctor"),
                               QStringLiteral("doctor_exam"),    QStringLiteral("checkout")};
// Compared with QString::size(), which counts UTF-16 units, so an emoji outside the basic plane
// uses up two of the 1000.
constexpr int kMaxNote = 1000;
constexpr int kMaxDisplayName = 60;
// The 64-bit type matters: 90 days become 7,776,000,000 ms where the cutoff is computed, more than
// a 32-bit int can hold.
constexpr qint64 kHistoryDays = 90;
} // namespace

void PagingServer::addBoardRoutes() {
    route("GET", "/", Access::SignedIn, [this](Request &) {
        return Reply{200, Json{{"name", "mendora-server"},
                               {"version", str(QCoreApplication::applicationVersion())},
                               {"rooms", m_store->rooms().size()},
                               {"connections", m_hub ? m_hub->connectionCount() : 0}}};
    });

    // Sign-in lists the rooms before anyone is signed in: then only what names a room, not what
    // happens in it (unless older clients are let in as if signed in).
    route("GET", "/rooms", Access::Open, [this](Request &req) {
        const bool whole = req.user || m_options.allowUnauthenticatedChanges;
        Json list = Json::array();
        for (const Room &r : m_store->rooms())
            list.push_back(whole ? roomJson(r)
                                 : Json{{"id", r.id},
                                        {"name", str(r.name)},
                                        {"description", str(r.description)},
                                        {"color", str(r.color)}});
        return Reply{200, list};
    });

    route("GET", "/users/list", Access::Open, [this](Request &) {
        Json list = Json::array();
        for (const User &u : m_store->users())
            list.push_back(
                Json{{"id", u.id}, {"user_name", str(u.username)}, {"display_name", str(u.displayName)}});
        return Reply{200, list};
    });

    route("PUT", "/users/{id}", Access::SignedIn, [this](Request &req) {
        const auto &me = req.user;
        auto user = m_store->user(req.ids[0]);
        if (!user)
            throw HttpError(404, QStringLiteral("Unknown user %1").arg(req.ids[0]));
        if (me && me->id != user->id)
            throw HttpError(403, QStringLiteral("You can only rename yourself"));
        const Json body = parseObject(req.body);
        const QString name = reqString(body, "display_name").trimmed();
        if (name.isEmpty() || name.size() > kMaxDisplayName)
            throw HttpError(400,
                            QStringLiteral("\"display_name\" needs 1 to %1 characters").arg(kMaxDisplayName));
        user->displayName = name;
        m_store->saveUser(*user);
        m_hub->renameUser(user->id, name);
        return Reply{200,
                     Json{{"id", user->id}, {"user_name", str(user->username)}, {"display_name", str(name)}}};
    });

    route("POST", "/pages", Access::SignedIn, [this](Request &req) {
        const Json body = parseObject(req.body);
        const qint64 roomId = reqInt(body, "room_id");
        const qint64 typeId = reqInt(body, "button_type_id");
        const Room room = roomOr404(roomId);
        const AlertType *type = m_store->alertType(typeId);
        if (!type)
            throw HttpError(404, QStringLiteral("Unknown alert type %1").arg(typeId));
        const Page page = raisePage(room, *type);
        return Reply{200, pageJson(page)};
    });

    route("GET", "/pages", Access::SignedIn, [this](Request &req) {
        const int limit = queryLimit(req, 100, 1000);
        Json list = Json::array();
        for (const Page &p : m_store->recentPages(limit, now() - kHistoryDays * 24 * 3600 * 1000))
            list.push_back(pageJson(p));
        return Reply{200, list};
    });

    route("POST", "/pages/{id}/acknowledge", Access::SignedIn, [this](Request &req) {
        const auto page = m_store->page(req.ids[0]);
        if (!page)
            throw HttpError(404, QStringLiteral("Unknown page %1").arg(req.ids[0]));
        if (page->acknowledgedAt) // someone else cleared it first; nothing to undo on this client
            return Reply{200, Json{{"ok", true}, {"page_id", page->id}, {"already_acknowledged", true}}};
        // Closed already when the room was paged again; the newer page is still waiting, and a clear
        // meant for the older one (sent before its board heard of the newer) must not take it away.
        if (page->replacedAt)
            return Reply{200, Json{{"ok", true},
                                   {"page_id", page->id},
                                   {"replaced", true},
                                   {"replaced_at", isoOrNull(page->replacedAt)}}};
        const qint64 at = now();
        m_store->acknowledge(page->id, at);
        m_escalations.forget(page->id);
        m_hub->broadcast(Json{{"event", "ACK"},
                              {"page_id", page->id},
                              {"room_id", page->roomId},
                              {"room", str(page->roomName)},
                              {"acknowledged_at", str(isoTime(at))}});
        if (const Room *room = m_store->room(page->roomId);
            room && room->snoozeUntil && m_store->openPages(room->id).isEmpty())
            clearSnooze(room->id, true);
        return Reply{200, Json{{"ok", true}, {"page_id", page->id}, {"acknowledged_at", str(isoTime(at))}}};
    });

    // "On my way": a responder says they are coming. Every board shows who; escalation holds off.
    route("POST", "/pages/{id}/respond", Access::SignedIn, [this](Request &req) {
        if (!req.user)
            throw HttpError(401, QStringLiteral("Sign in to answer a page"));
        const auto page = m_store->page(req.ids[0]);
        if (!page)
            throw HttpError(404, QStringLiteral("Unknown page %1").arg(req.ids[0]));
        if (page->acknowledgedAt)
            throw HttpError(409, QStringLiteral("This page has already been cleared"));
        if (page->replacedAt)
            throw HttpError(409, QStringLiteral("A newer page of this room has taken this page's place"));
        const qint64 at = now();
        const bool added =
            m_store->addResponse(page->id, PageResponse{req.user->id, req.user->displayName, at});
        const Json responders = respondersJson(m_store->responses(page->id));
        if (added) {
            m_escalations.holdUntil(page->id, at + m_options.responsePause.count());
            m_hub->broadcast(Json{{"event", "PAGE_RESPONSE"},
                                  {"page_id", page->id},
                                  {"room_id", page->roomId},
                                  {"room", str(page->roomName)},
                                  {"user_id", req.user->id},
                                  {"display_name", str(req.user->displayName)},
                                  {"responded_at", str(isoTime(at))},
                                  {"responders", responders}});
        }
        return Reply{200, Json{{"ok", true},
                               {"page_id", page->id},
                               {"already_responded", !added},
                               {"responders", responders}}};
    });

    route("POST", "/pages/broadcast-all", Access::SignedIn, [this](Request &req) {
        const Json body = parseObject(req.body);
        const qint64 typeId = reqInt(body, "button_type_id");
        const AlertType *type = m_store->alertType(typeId);
        if (!type)
            throw HttpError(404, QStringLiteral("Unknown alert type %1").arg(typeId));
        const AlertType t = *type;
        const qint64 at = now();
        QList<Page> pages, replaced;
        m_store->transaction([&] {
            for (const Room &room : m_store->rooms()) {
                replaced += m_store->replaceOpenPages(room.id, at); // the announcement takes their place
                Page p;
                p.roomId = room.id;
                p.roomName = room.name;
                p.roomColor = room.color;
                p.buttonTypeId = t.id;
                p.label = t.label;
                p.color = t.color;
                p.createdAt = at;
                p.broadcast = true;
                m_store->addPage(p);
                pages.append(p);
            }
        });
        Json list = Json::array();
        for (const Page &p : pages) {
            m_escalations.forgetRoom(p.roomId); // the announcement takes the room's page's place
            list.push_back(Json{{"page_id", p.id}, {"room_id", p.roomId}, {"room", str(p.roomName)}});
        }
        m_hub->broadcast(Json{{"event", "BROADCAST_ALL"},
                              {"button_type_id", t.id},
                              {"type", str(t.label)},
                              {"color", str(t.color)},
                              {"timestamp", str(isoTime(at))},
                              {"pages", list}});
        announceReplaced(replaced);
        return Reply{200, Json{{"ok", true}, {"type", str(t.label)}, {"pages", list}}};
    });

    route("POST", "/rooms/{id}/snooze", Access::SignedIn, [this](Request &req) {
        Room room = roomOr404(req.ids[0]);
        const Json body = parseObject(req.body, true);
        const qint64 minutes = optInt(body, "minutes").value_or(5);
        if (minutes < 1 || minutes > 240)
            throw HttpError(400, QStringLiteral("\"minutes\" must be from 1 to 240"));
        room.snoozeUntil = now() + minutes * 60 * 1000;
        m_store->saveRoom(room);
        startSnoozeTimer(room.id, minutes * m_options.snoozeMinute.count());
        // Snoozed is seen: its page is raised again one interval after the snooze ends.
        const qint64 snoozed = m_escalations.pageOfRoom(room.id);
        m_escalations.holdUntil(snoozed, *room.snoozeUntil + m_escalations.intervalOf(snoozed));
        m_hub->broadcast(Json{{"event", "SNOOZE"},
                              {"room_id", room.id},
                              {"room", str(room.name)},
                              {"minutes", minutes},
                              {"snooze_until", str(isoTime(*room.snoozeUntil))}});
        return Reply{
            200, Json{{"ok", true}, {"room_id", room.id}, {"snooze_until", str(isoTime(*room.snoozeUntil))}}};
    });

    route("PUT", "/rooms/{id}/status", Access::SignedIn, [this](Request &req) {
        Room room = roomOr404(req.ids[0]);
        const Json body = parseObject(req.body);
        const QString status = reqString(body, "status");
        if (!kStatuses.contains(status))
            throw HttpError(
                400,
                QStringLiteral("Unknown status; use one of: %1").arg(kStatuses.join(QStringLiteral(", "))));
        if (room.status != status || !room.statusSince)
            room.statusSince = now();
        room.status = status;
        m_store->saveRoom(room);
        m_hub->broadcast(Json{{"event", "ROOM_STATUS"},
                              {"room_id", room.id},
                              {"room", str(room.name)},
                              {"status", str(room.status)},
                              {"status_since", isoOrNull(room.statusSince)},
                              {"sticky_note", str(room.stickyNote)}});
        return Reply{200, roomJson(room)};
    });

    route("PUT", "/rooms/{id}/note", Access::SignedIn, [this](Request &req) {
        Room room = roomOr404(req.ids[0]);
        if (!req.query.hasQueryItem(QStringLiteral("note")))
            throw HttpError(400, QStringLiteral("The note goes in the query: ?note=..."));
        const QString note = req.query.queryItemValue(QStringLiteral("note"), QUrl::FullyDecoded);
        if (note.size() > kMaxNote)
            throw HttpError(400, QStringLiteral("A note holds at most %1 characters").arg(kMaxNote));
        return Reply{200, roomJson(setRoomNote(room, note))};
    });

    route("GET", "/analytics/summary", Access::SignedIn, [this](Request &) {
        const qint64 t = now();
        return Reply{200, analyticsSummary(m_store->pagesSince(analyticsWindowStart(t)), m_store->rooms(),
                                           m_store->alertTypes(), t)};
    });

    route("GET", "/od_bridge/status", Access::SignedIn, [this](Request &) {
        return Reply{200, m_bridge->status()};
    });
    route("GET", "/od_bridge/today", Access::SignedIn, [this](Request &) {
        return Reply{200, m_bridge->today()};
    });

    // Both hold or use database credentials and make the server connect where they say.
    route("POST", "/od_bridge/configure", Access::SignedIn, [this](Request &req) {
        const BridgeSettings settings = BridgeSettings::fromBody(parseObject(req.body));
        m_bridge->configure(settings);
        qCInfo(lcServer).noquote() << "bridge configured for" << settings.host << settings.port;
        return Reply{200, Json{{"ok", true}, {"message", "Bridge settings saved"}}};
    });

    route("POST", "/od_bridge/test", Access::SignedIn, [this](Request &req) {
        BridgeSettings settings;
        try {
            settings = BridgeSettings::fromBody(parseObject(req.body));
        } catch (const HttpError &e) {
            // The configure screen reads "ok" and "message" whatever the status.
            return Reply{e.status(), Json{{"ok", false}, {"message", e.what()}, {"detail", e.what()}}};
        }
        QPointer<QTcpSocket> socket(req.socket);
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        const QByteArray method = req.method;
        const QString path = req.path;
        // Connecting can take up to the database time limits: the answer comes when the worker is done.
        m_bridge->test(settings, this,
                       [this, socket, started, method, path](bool ok, const QString &message) {
                           finishDeferred(socket, method, path, started,
                                          Reply{200, Json{{"ok", ok}, {"message", str(message)}}});
                       });
        return Reply::later();
    });
}

} // namespace mendora::server
