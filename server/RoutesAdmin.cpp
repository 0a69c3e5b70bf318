// Administration of the practice: rooms, alert types, staff, devices and update offers. Every route
// needs a signed-in administrator's session (header "X-MD-Session") or the admin token (header
// "X-MD-Admin" or "Authorization: Bearer ..."), kept in the data folder for scripts. The first
// administrator is made with the one-time setup code the server prints while it has none.

#include "LiveHub.h"
#include "PagingServer.h"

#include <QRegularExpression>
#include <QUrl>

namespace mendora::server {

namespace {
// Limit used when a caller of checkedName gives none, as for room names and alert type labels;
// display names pass 60 instead.
constexpr int kMaxName = 40;

// Trims before measuring, so outer spaces never count and a name of spaces only is refused as
// empty: "  Room 1  " comes back as "Room 1", 6 characters. Callers must store the returned text
// and not the raw one. The key serves only the error message, so it should be the JSON field the
// client sent.
QString checkedName(const QString &raw, const char *key, int maximum = kMaxName) {
    const QString name = raw.trimmed();
    if (name.isEmpty() || name.size() > maximum)
        throw HttpError(400, QStringLiteral("\"%1\" needs 1 to %2 characters").arg(key).arg(maximum));
    return name;
}

// The PIN is matched as sent, without the trimming that names get, so a leading space is refused
// rather than dropped.
QString checkedPin(const QString &pin) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{4,12}$"));
    if (!re.match(pin).hasMatch())
        throw HttpError(400, QStringLiteral("\"pin\" must be 4 to 12 digits"));
    return pin;
}

// Spaces around the name are dropped first; a space inside it or a letter outside A to Z fails the
// pattern. The limit of 40 keeps a user name short enough to stand in as a display name, which may
// have 60.
QString checkedUsername(const QString &raw) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._-]{1,40}$"));
    const QString name = raw.trimmed();
    if (!re.match(name).hasMatch())
        throw HttpError(
            400, QStringLiteral("\"username\" needs 1 to 40 letters, digits, dots, dashes or underscores"));
    return name;
}

/// An alert type's escalation time: whole seconds, 0 (never) to one hour.
std::optional<int> checkedEscalation(const Json &body) {
    // An absent field and a sent 0 must stay apart: absent gives nullopt, so creating falls back
    // to the default and editing keeps the old time, while 0 comes back as a real value that turns
    // escalation off. The range is checked before the cast to int, so 3600 passes, and 3601 or -1
    // throws without ever being narrowed.
    const auto seconds = optInt(body, "escalate_after");
    if (seconds && (*seconds < 0 || *seconds > 3600))
        throw HttpError(400, QStringLiteral("\"escalate_after\" must be 0 (never) to 3600 seconds"));
    return seconds ? std::optional<int>(int(*seconds)) : std::nullopt;
}

// The user as the admin and setup routes answer it. The hashed PIN in the User record is left out
// on purpose and must not be added here.
Json userAdminJson(const User &u) {
    return Json{{"id", u.id},
                {"username", str(u.username)},
                {"display_name", str(u.displayName)},
                {"is_admin", u.isAdmin}};
}
} // namespace

void PagingServer::addAdminRoutes() {
    // Rooms: each change goes out as CONFIG_UPDATE so every board follows at once.
    route("POST", "/admin/rooms", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const Json body = parseObject(req.body);
        const QString name = checkedName(reqString(body, "name"), "name");
        const QString color = reqColor(optString(body, "color").value_or(QStringLiteral("#1565C0")), "color");
        const QString description = optString(body, "description").value_or(QString()).trimmed().left(200);
        const Room room = m_store->addRoom(name, color, description);
        m_hub->broadcast(Json{{"event", "CONFIG_UPDATE"}, {"type", "room"}, {"data", roomJson(room)}});
        return Reply{201, roomJson(room)};
    });

    route("PUT", "/admin/rooms/{id}", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        Room room = roomOr404(req.ids[0]);
        const Json body = parseObject(req.body);
        if (const auto name = optString(body, "name"))
            room.name = checkedName(*name, "name");
        if (const auto color = optString(body, "color"))
            room.color = reqColor(*color, "color");
        if (const auto description = optString(body, "description"))
            room.description = description->trimmed().left(200);
        m_store->saveRoom(room);
        m_hub->broadcast(Json{{"event", "CONFIG_UPDATE"}, {"type", "room"}, {"data", roomJson(room)}});
        return Reply{200, roomJson(room)};
    });

    route("DELETE", "/admin/rooms/{id}", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const Room room = roomOr404(req.ids[0]);
        clearSnooze(room.id, false);
        m_escalations.forgetRoom(room.id);
        // A page left waiting for the room goes with it: closed as replaced, so that it stays in the
        // history but no longer counts as waiting, and no board shows it pending.
        QList<Page> closed;
        m_store->transaction([&] {
            closed = m_store->replaceOpenPages(room.id, now());
            m_store->deleteRoom(room.id);
        });
        m_hub->broadcast(Json{{"event", "CONFIG_UPDATE"}, {"type", "room_deleted"}, {"room_id", room.id}});
        announceReplaced(closed);
        return Reply{200, Json{{"ok", true}, {"room_id", room.id}}};
    });

    // The board's order: every room once, first to last. CONFIG_UPDATE carries the whole list.
    route("POST", "/admin/rooms/order", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const Json body = parseObject(req.body);
        const auto it = body.find("room_ids");
        const QString wrong = QStringLiteral("\"room_ids\" must list every room once");
        if (it == body.end() || !it->is_array())
            throw HttpError(400, wrong);
        QList<qint64> ids;
        for (const Json &id : *it) {
            if (!id.is_number_integer() || ids.contains(id.get<qint64>()) || !m_store->room(id.get<qint64>()))
                throw HttpError(400, wrong);
            ids << id.get<qint64>();
        }
        if (ids.size() != m_store->rooms().size())
            throw HttpError(400, wrong);
        m_store->orderRooms(ids);
        Json rooms = Json::array();
        for (const Room &room : m_store->rooms())
            rooms.push_back(roomJson(room));
        m_hub->broadcast(Json{{"event", "CONFIG_UPDATE"}, {"type", "rooms"}, {"rooms", rooms}});
        return Reply{200, rooms};
    });

    // Alert types: CONFIG_UPDATE carries the whole new list.
    route("GET", "/admin/button_types", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        Json list = Json::array();
        for (const AlertType &type : m_store->alertTypes())
            list.push_back(buttonTypeJson(type));
        return Reply{200, list};
    });

    route("POST", "/admin/button_types", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const Json body = parseObject(req.body);
        const QString label = checkedName(reqString(body, "label"), "label");
        const QString color = reqColor(reqString(body, "color"), "color");
        const QString icon = optString(body, "icon").value_or(QString()).trimmed().left(60);
        const int escalateAfter = checkedEscalation(body).value_or(AlertType::kDefaultEscalateAfter);
        const AlertType type = m_store->addAlertType(label, color, icon, escalateAfter);
        announceAlertTypes();
        return Reply{201, buttonTypeJson(type)};
    });

    route("PUT", "/admin/button_types/{id}", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const AlertType *found = m_store->alertType(req.ids[0]);
        if (!found)
            throw HttpError(404, QStringLiteral("Unknown alert type %1").arg(req.ids[0]));
        AlertType type = *found;
        const Json body = parseObject(req.body);
        if (const auto label = optString(body, "label"))
            type.label = checkedName(*label, "label");
        if (const auto color = optString(body, "color"))
            type.color = reqColor(*color, "color");
        if (const auto icon = optString(body, "icon"))
            type.icon = icon->trimmed().left(60);
        if (const auto escalateAfter = checkedEscalation(body))
            type.escalateAfter = *escalateAfter;
        m_store->saveAlertType(type);
        announceAlertTypes();
        return Reply{200, buttonTypeJson(type)};
    });

    route("DELETE", "/admin/button_types/{id}", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        if (!m_store->alertType(req.ids[0]))
            throw HttpError(404, QStringLiteral("Unknown alert type %1").arg(req.ids[0]));
        m_store->deleteAlertType(req.ids[0]);
        announceAlertTypes();
        return Reply{200, Json{{"ok", true}, {"id", req.ids[0]}}};
    });

    // Staff.
    route("GET", "/admin/users", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        Json list = Json::array();
        for (const User &u : m_store->users())
            list.push_back(userAdminJson(u));
        return Reply{200, list};
    });

    route("POST", "/admin/users", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const Json body = parseObject(req.body);
        const QString username = checkedUsername(reqString(body, "username"));
        const QString display =
            checkedName(optString(body, "display_name").value_or(username), "display_name", 60);
        const QString pin = checkedPin(reqString(body, "pin"));
        const bool isAdmin = optBool(body, "is_admin").value_or(false);
        if (m_store->userByName(username))
            throw HttpError(409, QStringLiteral("User name %1 is taken").arg(username));
        const User user = m_store->addUser(username, display, hashPin(pin, m_options.pinIterations), isAdmin);
        refreshSetupCode(); // an administrator made with the token ends the need for the code
        return Reply{201, userAdminJson(user)};
    });

    route("PUT", "/admin/users/{id}", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        auto user = m_store->user(req.ids[0]);
        if (!user)
            throw HttpError(404, QStringLiteral("Unknown user %1").arg(req.ids[0]));
        const Json body = parseObject(req.body);
        if (const auto name = optString(body, "display_name"))
            user->displayName = checkedName(*name, "display_name", 60);
        if (const auto isAdmin = optBool(body, "is_admin")) {
            if (user->isAdmin && !*isAdmin && m_store->adminCount() == 1)
                throw HttpError(409, QStringLiteral("The last administrator cannot be made staff; make "
                                                    "someone else an administrator first"));
            user->isAdmin = *isAdmin;
        }
        bool pinChanged = false;
        if (const auto pin = optString(body, "pin")) {
            user->pin = hashPin(checkedPin(*pin), m_options.pinIterations);
            pinChanged = true;
        }
        m_store->transaction([&] {
            m_store->saveUser(*user);
            if (pinChanged) // a new PIN ends the sessions opened with the old one
                m_store->endSessions(user->id);
        });
        m_hub->renameUser(user->id, user->displayName);
        if (pinChanged)
            m_hub->endSessions(user->id);
        refreshSetupCode();
        return Reply{200, userAdminJson(*user)};
    });

    route("DELETE", "/admin/users/{id}", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const auto user = m_store->user(req.ids[0]);
        if (!user)
            throw HttpError(404, QStringLiteral("Unknown user %1").arg(req.ids[0]));
        if (user->isAdmin && m_store->adminCount() == 1)
            throw HttpError(409, QStringLiteral("The last administrator cannot be removed; make someone "
                                                "else an administrator first"));
        m_store->deleteUser(req.ids[0]); // its sessions and device ids go with it
        m_hub->endSessions(req.ids[0]);
        return Reply{200, Json{{"ok", true}, {"id", req.ids[0]}}};
    });

    // The connected devices, and every device id that belongs to a user with when it was last seen.
    route("GET", "/admin/devices", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const Json connected = m_hub->devices();
        Json registered = Json::array();
        for (const Store::BoundDevice &device : m_store->boundDevices()) {
            const auto user = m_store->user(device.userId);
            QString deviceName;
            bool isConnected = false;
            for (const Json &c : connected)
                if (c.value("device_id", std::string()) == str(device.deviceId)) {
                    deviceName = qstr(c.value("device_name", std::string()));
                    isConnected = true;
                }
            registered.push_back(
                Json{{"device_id", str(device.deviceId)},
                     {"device_name", deviceName.isEmpty() ? Json(nullptr) : Json(str(deviceName))},
                     {"user_id", device.userId},
                     {"user_name", user ? str(user->username) : std::string()},
                     {"display_name", user ? str(user->displayName) : std::string()},
                     {"last_seen", str(isoTime(device.lastSeen))},
                     {"connected", isConnected}});
        }
        return Reply{200, Json{{"devices", connected}, {"registered", registered}}};
    });

    // A device id belongs to its first signed-in user; on a PC that changes hands the admin frees it.
    route("POST", "/admin/devices/release", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const QString deviceId = reqString(parseObject(req.body), "device_id").trimmed();
        if (deviceId.isEmpty() || deviceId.size() > 200)
            throw HttpError(400, QStringLiteral("\"device_id\" needs 1 to 200 characters"));
        const bool released = m_store->releaseDevice(deviceId);
        m_hub->releaseDevice(deviceId);
        qCInfo(lcServer).noquote() << "device" << deviceId << (released ? "released" : "was not bound");
        return Reply{200, Json{{"ok", true}, {"device_id", str(deviceId)}, {"released", released}}};
    });

    route("POST", "/admin/offer-update", Access::Admin, [this](Request &req) {
        requireAdmin(req);
        const Json body = parseObject(req.body);
        const QString version = checkedName(reqString(body, "version"), "version", 40);
        const QString notes = optString(body, "notes").value_or(QString()).trimmed().left(500);
        const QString clientUrl = optString(body, "client_url").value_or(QString()).trimmed();
        if (!clientUrl.isEmpty()) {
            const QUrl url(clientUrl, QUrl::StrictMode);
            if (!url.isValid() ||
                (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
                throw HttpError(400, QStringLiteral("\"client_url\" must be an http or https address"));
        }
        m_hub->broadcast(Json{{"event", "UPDATE_AVAILABLE"},
                              {"version", str(version)},
                              {"notes", str(notes)},
                              {"client_url", str(clientUrl)}});
        return Reply{200, Json{{"ok", true}, {"sent_to", m_hub->connectionCount()}}};
    });
}

// These routes need no session, as nobody can sign in as administrator yet. The setup code is what
// guards them: while it is set an administrator can be made, and once it is empty the second route
// refuses.
void PagingServer::addSetupRoutes() {
    // Whether the practice still needs its first administrator: the client offers to make one.
    route("GET", "/setup", Access::Open, [this](Request &) {
        return Reply{200, Json{{"needs_admin", !m_setupCode.isEmpty()}}};
    });

    // The first administrator, made with the setup code the server printed at start. Five wrong
    // codes and it is replaced (and printed again), so guessing gets nowhere.
    route("POST", "/setup/first-admin", Access::Open, [this](Request &req) {
        // Must come before the comparison, which only makes sense while there is a code to compare
        // with.
        if (m_setupCode.isEmpty())
            throw HttpError(409,
                            QStringLiteral("This practice already has an administrator; sign in as one"));
        const Json body = parseObject(req.body);
        // Lets the code be typed in small letters or with stray spaces: " ab12 " becomes "AB12".
        // Only the typed side is changed, so a setup code must never contain small letters, or it
        // could not be matched.
        const QString given = reqString(body, "setup_code").trimmed().toUpper();
        if (!constantTimeEquals(tokenDigest(given), tokenDigest(m_setupCode))) {
            // The count belongs to the server and not to a caller, so wrong codes from different
            // clients add up. The first four only get the 403; the fifth also replaces the code
            // and gets the same 403.
            if (++m_wrongSetupCodes >= 5) {
                refreshSetupCode();
                qCWarning(lcServer).noquote()
                    << "five wrong setup codes: the setup code for the first administrator is now"
                    << m_setupCode;
            }
            throw HttpError(403, QStringLiteral("Wrong setup code"));
        }
        // The code is right from here on. A bad user name or PIN is refused without counting as a
        // wrong code and without using the code up, so the caller can correct it and try again.
        const QString username = checkedUsername(reqString(body, "username"));
        const QString display =
            checkedName(optString(body, "display_name").value_or(username), "display_name", 60);
        const QString pin = checkedPin(reqString(body, "pin"));
        if (m_store->userByName(username))
            throw HttpError(409, QStringLiteral("User name %1 is taken").arg(username));
        const User user = m_store->addUser(username, display, hashPin(pin, m_options.pinIterations), true);
        // Has to follow addUser, since the code is dropped only once an administrator exists. A
        // second request with the same code then gets the 409 above.
        refreshSetupCode();
        qCInfo(lcServer).noquote() << "first administrator" << user.username << "made with the setup code";
        return Reply{201, userAdminJson(user)};
    });
}

} // namespace mendora::server
