/*
 * Fetches rooms, alert types, staff and devices from the paging server into lists of QVariantMaps,
 * and sends the screen's changes back. The save, delete, move and release methods build a request
 * and a success text and hand both to send(), which shows a snack and, on success, runs
 * loadLists() again, so the lists change through a fresh read and not by local edits. An update
 * offer goes through sendOffer() instead, which touches no list. The coroutines share the loading,
 * saving and error state through setState(), and after waiting they check that the controller
 * still exists and is open before they use it.
 */
#include "setup/SetupController.h"

#include "core/Spawn.h"
#include "domain/StaffMember.h"
#include "net/WireReaders.h"
#include "ui/QmlTimeContext.h"

#include <QPointer>
#include <QVariantMap>

namespace {
const QColor kErrorRed = QColor(0xFFC62828u);
const QColor kDoneGreen = QColor(0xFF2E7D32u);

/// The rooms of a GET /rooms answer; throws WireError on anything but a list of whole rooms.
QVariantList readRooms(const Json &list) {
    QVariantList rooms;
    for (const Json &entry : Strict::list(list, "the rooms")) {
        const Json &room = Strict::object(entry, "a room");
        // The id, name and colour must be there, or the whole read fails; a missing description
        // becomes an empty text.
        rooms << QVariantMap{
            {QStringLiteral("id"), Strict::requiredInt(room, "id")},
            {QStringLiteral("name"), Strict::requiredText(room, "name")},
            {QStringLiteral("color"), Strict::requiredText(room, "color")},
            {QStringLiteral("description"), Strict::optionalText(room, "description").value_or(QString())}};
    }
    return rooms;
}

QVariantList readStaff(const Json &list) {
    QVariantList staff;
    for (const Json &entry : Strict::list(list, "the staff")) {
        const Json &member = Strict::object(entry, "a member of staff");
        const QString username = Strict::requiredText(member, "username");
        const bool isAdmin = Strict::optionalBool(member, "is_admin").value_or(false);
        // With no display name the user name is shown, so "anna" without one appears as "anna",
        // and as an administrator her line reads "anna · administrator".
        staff << QVariantMap{
            {QStringLiteral("id"), Strict::requiredInt(member, "id")},
            {QStringLiteral("username"), username},
            {QStringLiteral("displayName"), Strict::optionalText(member, "display_name").value_or(username)},
            {QStringLiteral("isAdmin"), isAdmin},
            {QStringLiteral("icon"),
             isAdmin ? QStringLiteral("admin_panel_settings") : QStringLiteral("person")},
            {QStringLiteral("line"), isAdmin ? username + QStringLiteral(" · administrator") : username}};
    }
    return staff;
}

QVariantList readDevices(const Json &answer) {
    QVariantList devices;
    // An answer without "registered" counts as an empty list, not as an error; a "registered" that
    // is not a list still throws.
    const Json &registered = Strict::object(answer, "the devices").value("registered", Json::array());
    for (const Json &entry : Strict::list(registered, "the registered devices")) {
        const Json &device = Strict::object(entry, "a device");
        const QString id = Strict::requiredText(device, "device_id");
        const QString user = Strict::optionalText(device, "display_name").value_or(QString());
        const bool connected = Strict::optionalBool(device, "connected").value_or(false);
        // One of three texts: "connected", "last seen" with the time, or "not connected" when the
        // PC is offline and its last time is missing or unreadable.
        QString seen = QStringLiteral("connected");
        if (!connected) {
            const auto at = dateTimeFromWire(Strict::optionalText(device, "last_seen").value_or(QString()));
            seen = at ? QStringLiteral("last seen %1").arg(at->toString(QStringLiteral("d MMM yyyy, HH:mm")))
                      : QStringLiteral("not connected");
        }
        const QString name = Strict::optionalText(device, "device_name").value_or(QString());
        // The device id stands in for an empty name. The line fills its three places in one arg()
        // call, so a "%1" inside a user's name is shown as it is and not replaced by the next
        // value.
        devices << QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name.isEmpty() ? id : name},
            {QStringLiteral("icon"), QStringLiteral("computer")},
            {QStringLiteral("user"), user},
            // PCs of one name told apart by the start of their id
            {QStringLiteral("line"), QStringLiteral("%1 · %2 · id %3").arg(user, seen, id.left(8))}};
    }
    return devices;
}

/// The name an entry of a list shows, found by its id; "" when the list no longer holds it.
QString shownName(const QVariantList &entries, const QVariant &id, const QString &nameKey) {
    // Ids are compared as text, so one function serves the numeric ids of rooms, types and staff
    // as well as the text ids of devices: an int 7 finds an entry holding a 64-bit 7.
    for (const QVariant &entry : entries) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("id")).toString() == id.toString())
            return map.value(nameKey).toString();
    }
    return {};
}

QVariantList readAlertTypes(const Json &list) {
    QVariantList types;
    for (const Json &entry : Strict::list(list, "the alert types")) {
        const Json &type = Strict::object(entry, "an alert type");
        // The two escalation keys are left out here and added below only when the server sent a
        // time, so a reader of the map must expect them to be absent.
        QVariantMap map{{QStringLiteral("id"), Strict::requiredInt(type, "id")},
                        {QStringLiteral("label"), Strict::requiredText(type, "label")},
                        {QStringLiteral("color"), Strict::requiredText(type, "color")},
                        {QStringLiteral("icon"), Strict::optionalText(type, "icon").value_or(QString())}};
        // A server that does not escalate sends no time: nothing is said of it, nothing is sent back.
        if (const auto seconds = Strict::optionalInt(type, "escalate_after")) {
            map.insert(QStringLiteral("escalateAfter"), *seconds);
            // 120 seconds gives "Raised again after 2 minutes unanswered"; 0 gives "Never raised
            // again".
            map.insert(QStringLiteral("line"),
                       *seconds > 0 ? QStringLiteral("Raised again after %1 unanswered")
                                          .arg(SetupController::escalationText(int(*seconds)).toLower())
                                    : QStringLiteral("Never raised again"));
        }
        types << map;
    }
    return types;
}
} // namespace

SetupController::SetupController(QObject *parent) : QObject(parent) {}

// Stores the address and nothing more: the lists keep what was read before until load() runs.
// Setting the same address again emits no signal.
void SetupController::setServerUrl(const QString &url) {
    if (url == m_serverUrl)
        return;
    m_serverUrl = url;
    Q_EMIT serverUrlChanged();
}

QStringList SetupController::colours() {
    return {QStringLiteral("#1565C0"), QStringLiteral("#2E7D32"), QStringLiteral("#6A1B9A"),
            QStringLiteral("#EF6C00"), QStringLiteral("#00838F"), QStringLiteral("#AD1457"),
            QStringLiteral("#5D4037"), QStringLiteral("#455A64"), QStringLiteral("#C62828"),
            QStringLiteral("#D50000"), QStringLiteral("#F9A825"), QStringLiteral("#00695C")};
}

QStringList SetupController::icons() {
    return {QStringLiteral("medical_services"),
            QStringLiteral("clean_hands"),
            QStringLiteral("support_agent"),
            QStringLiteral("air"),
            QStringLiteral("emergency"),
            QStringLiteral("point_of_sale"),
            QStringLiteral("local_hospital"),
            QStringLiteral("healing"),
            QStringLiteral("vaccines"),
            QStringLiteral("science"),
            QStringLiteral("sanitizer"),
            QStringLiteral("masks"),
            QStringLiteral("monitor_heart"),
            QStringLiteral("medication"),
            QStringLiteral("accessible"),
            QStringLiteral("child_care"),
            QStringLiteral("call"),
            QStringLiteral("notifications"),
            QStringLiteral("warning"),
            QStringLiteral("priority_high"),
            QStringLiteral("coffee"),
            QStringLiteral("cleaning_services"),
            QStringLiteral("inventory"),
            QStringLiteral("build")};
}

// A client is built for each use, so a new server address or new timings count from the next
// request on without anything to reset.
PagingApi SetupController::api() const {
    return PagingApi(m_serverUrl, time().timings);
}

const TimeContext &SetupController::time() const {
    return QmlTimeContext::of(this);
}

// The one place that writes these three fields. Callers pass the current value of whatever they do
// not mean to change, as loads and saves can overlap; stateChanged goes out only when something
// differs.
void SetupController::setState(bool loading, bool saving, const QString &loadError) {
    if (loading == m_loading && saving == m_saving && loadError == m_loadError)
        return;
    m_loading = loading;
    m_saving = saving;
    m_loadError = loadError;
    Q_EMIT stateChanged();
}

QString SetupController::failure(const HttpResponse &answer) {
    // Checked first, because without an answer there is no status or body to take a reason from.
    if (!answer.answered())
        return PagingApi::unreachableText(answer);
    // The server's own reason wins; the general text for the status is used only when it gave
    // none.
    const QString detail = PagingApi::refusalDetail(answer);
    return detail.isEmpty() ? PagingApi::statusText(answer.status) : detail;
}

void SetupController::load() {
    spawn(loadLists());
}

// Asks for the four lists one after another and takes them over together or not at all. It ends
// with loaded(), except when the controller is gone or closed or a newer load has started; then it
// stops silently and leaves the state to the newer one.
QCoro::Task<> SetupController::loadLists() {
    QPointer<SetupController> self(this);
    // The number of this load. If a second load starts while this one waits, m_generation moves
    // from, say, 3 to 4, and this one, still holding 3, drops its answers.
    const int generation = ++m_generation;
    setState(true, m_saving, QString());
    const PagingApi server = api();
    const HttpResponse roomsAnswer = co_await server.setupRooms();
    const HttpResponse typesAnswer = co_await server.setupAlertTypes();
    const HttpResponse staffAnswer = co_await server.setupStaff();
    const HttpResponse devicesAnswer = co_await server.setupDevices();
    // The pointer has to be tested first: the members behind it may be read only while the
    // controller still exists.
    if (!self || generation != m_generation || !m_open)
        co_return;
    // The first list that failed, in the order of the requests, gives the error; the others are
    // not reported.
    QString error;
    if (roomsAnswer.status != 200)
        error = failure(roomsAnswer);
    else if (typesAnswer.status != 200)
        error = failure(typesAnswer);
    else if (staffAnswer.status != 200)
        error = failure(staffAnswer);
    else if (devicesAnswer.status != 200)
        error = failure(devicesAnswer);
    else
        try {
            // All four answers are read into locals before a member changes. If the last one
            // throws, the screen keeps its earlier lists whole instead of a mix of new and old.
            QVariantList rooms = readRooms(parseJsonBody(roomsAnswer.body));
            QVariantList types = readAlertTypes(parseJsonBody(typesAnswer.body));
            QVariantList staff = readStaff(parseJsonBody(staffAnswer.body));
            QVariantList devices = readDevices(parseJsonBody(devicesAnswer.body));
            m_rooms = std::move(rooms);
            m_alertTypes = std::move(types);
            m_staff = std::move(staff);
            m_devices = std::move(devices);
            Q_EMIT listsChanged();
        } catch (const WireError &e) {
            error =
                QStringLiteral("The server's answer could not be read: %1").arg(QString::fromUtf8(e.what()));
        }
    // m_saving is read now and not remembered from the start, since a save may have begun or ended
    // during the requests.
    setState(false, m_saving, error);
    Q_EMIT loaded();
}

void SetupController::saveRoom(int id, const QString &name, const QString &color,
                               const QString &description) {
    // The name and description are trimmed, so the success text trims the name as well and shows
    // what was sent.
    Json room{{"name", name.trimmed().toStdString()},
              {"color", color.toStdString()},
              {"description", description.trimmed().toStdString()}};
    if (id < 0)
        spawn(send(api().addRoom(room), QStringLiteral("%1 added").arg(name.trimmed())));
    else
        spawn(send(api().updateRoom(id, room), QStringLiteral("%1 saved").arg(name.trimmed())));
}

void SetupController::deleteRoom(int id) {
    // The name is looked up before sending, because after a success the reload takes the room out
    // of m_rooms.
    const QString name = shownName(m_rooms, id, QStringLiteral("name"));
    spawn(send(api().deleteRoom(id), QStringLiteral("%1 deleted; its page history stays").arg(name)));
}

// The server gets the complete new order of ids, not the single step: with rooms 4, 7, 9, moving 7
// by +1 sends 4, 9, 7.
void SetupController::moveRoom(int id, int delta) {
    QList<qint64> ids;
    for (const QVariant &room : std::as_const(m_rooms))
        ids << room.toMap().value(QStringLiteral("id")).toLongLong();
    const qsizetype from = ids.indexOf(id);
    const qsizetype to = from + delta;
    // An unknown id, a step other than one place, and a move past either end do nothing. For the
    // first room going up, from is 0 and to is -1. A move during a save is ignored too, as m_rooms
    // still has the order from before it.
    if (from < 0 || (delta != -1 && delta != 1) || to < 0 || to >= ids.size() || m_saving)
        return;
    ids.move(from, to);
    const QString name = shownName(m_rooms, id, QStringLiteral("name"));
    spawn(send(api().orderRooms(ids), delta < 0 ? QStringLiteral("%1 moved up").arg(name)
                                                : QStringLiteral("%1 moved down").arg(name)));
}

QString SetupController::escalationText(int seconds) {
    if (seconds <= 0)
        return QStringLiteral("Never");
    // Minutes are used only when they come out even: 90 stays "90 seconds", while 120 becomes "2
    // minutes".
    if (seconds % 60 != 0)
        return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
    const int minutes = seconds / 60;
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

QVariantList SetupController::escalationChoices() {
    QVariantList out;
    // 0 comes first and is labelled "Never" by escalationText(), the same value that
    // saveAlertType() sends for no escalation.
    for (const int seconds : {0, 30, 60, 120, 300, 600, 900})
        out << QVariantMap{{QStringLiteral("seconds"), seconds},
                           {QStringLiteral("label"), escalationText(seconds)}};
    return out;
}

void SetupController::saveAlertType(int id, const QString &label, const QString &color, const QString &icon,
                                    int escalateAfter) {
    Json type{{"label", label.trimmed().toStdString()},
              {"color", color.toStdString()},
              {"icon", icon.toStdString()}};
    // 0 is a real value and is sent; a negative number leaves the key out of the request
    // altogether.
    if (escalateAfter >= 0)
        type["escalate_after"] = escalateAfter;
    if (id < 0)
        spawn(send(api().addAlertType(type), QStringLiteral("%1 added").arg(label.trimmed())));
    else
        spawn(send(api().updateAlertType(id, type), QStringLiteral("%1 saved").arg(label.trimmed())));
}

void SetupController::deleteAlertType(int id) {
    // Looked up before the request for the same reason as in deleteRoom().
    const QString label = shownName(m_alertTypes, id, QStringLiteral("label"));
    spawn(send(api().deleteAlertType(id), QStringLiteral("%1 deleted").arg(label)));
}

QString SetupController::pinProblem(const QString &pin, const QString &again, bool required) {
    return StaffMember::pinProblem(pin, again, required);
}

void SetupController::saveStaff(int id, const QString &username, const QString &displayName, bool isAdmin,
                                const QString &pin) {
    // No display name: the user name stands in, as sign-in shows it.
    const QString name = displayName.trimmed().isEmpty() ? username.trimmed() : displayName.trimmed();
    Json member{{"display_name", name.toStdString()}, {"is_admin", isAdmin}};
    // An empty PIN leaves the key out of the request. A typed one is sent as it is, not trimmed
    // like the names.
    if (!pin.isEmpty())
        member["pin"] = pin.toStdString();
    if (id < 0) {
        // The user name is sent only for a new member; an update carries none, so a changed user
        // name has no effect there.
        member["username"] = username.trimmed().toStdString();
        spawn(send(api().addStaff(member), QStringLiteral("%1 added").arg(name)));
    } else {
        spawn(send(api().updateStaff(id, member), QStringLiteral("%1 saved").arg(name)));
    }
}

void SetupController::deleteStaff(int id) {
    const QString name = shownName(m_staff, id, QStringLiteral("displayName"));
    spawn(send(api().deleteStaff(id), QStringLiteral("%1 removed").arg(name)));
}

// Runs one change from start to end. Both parameters are taken by value, because the coroutine
// outlives the call that started it and needs its own copies after each wait.
QCoro::Task<> SetupController::send(QCoro::Task<HttpResponse> request, QString done) {
    QPointer<SetupController> self(this);
    setState(m_loading, true, m_loadError);
    const HttpResponse answer = co_await std::move(request);
    if (!self || !m_open)
        co_return;
    // Saving ends before the reload starts, so during the reload the screen sees loading and no
    // longer saving.
    setState(m_loading, false, m_loadError);
    const int snackMs = int(time().timings.snackDuration.count());
    // Any 2xx counts as taken, unlike the loads and the update offer, which accept 200 alone.
    const bool ok = answer.status >= 200 && answer.status < 300;
    if (ok) {
        Q_EMIT snack(done, kDoneGreen, snackMs);
        co_await loadLists(); // as the server now keeps them
    } else {
        Q_EMIT snack(failure(answer), kErrorRed, snackMs);
    }
    // Tested again because the controller may have been destroyed during the reload. The result
    // tells of the change itself: ok stays true even if reading the lists again failed, which
    // shows in loadError.
    if (self)
        Q_EMIT changeFinished(ok);
}

void SetupController::releaseDevice(const QString &deviceId) {
    const QString name = shownName(m_devices, deviceId, QStringLiteral("name"));
    // The id is shown when the list no longer holds the device.
    spawn(send(api().releaseDevice(deviceId),
               QStringLiteral("%1 released").arg(name.isEmpty() ? deviceId : name)));
}

void SetupController::offerUpdate(const QString &version, const QString &notes, const QString &installerUrl) {
    Json offer{{"version", version.trimmed().toStdString()},
               {"notes", notes.trimmed().toStdString()},
               {"client_url", installerUrl.trimmed().toStdString()}};
    // Copied out first, as the offer is moved into the coroutine and the text is needed again for
    // the message.
    const QString shown = version.trimmed();
    spawn(sendOffer(std::move(offer), shown));
}

// Separate from send() because its message depends on the answer's body and no list needs reading
// again.
QCoro::Task<> SetupController::sendOffer(Json offer, QString version) {
    QPointer<SetupController> self(this);
    setState(m_loading, true, m_loadError);
    const HttpResponse answer = co_await api().offerUpdate(offer);
    if (!self || !m_open)
        co_return;
    setState(m_loading, false, m_loadError);
    const int snackMs = int(time().timings.snackDuration.count());
    bool ok = answer.status == 200;
    // Stands only for a refused or unanswered offer; after a 200 both paths below replace it.
    QString said = failure(answer);
    if (ok)
        try {
            const qint64 reached =
                Strict::requiredInt(Strict::object(parseJsonBody(answer.body), "the answer"), "sent_to");
            said = reached == 1
                       ? QStringLiteral("Version %1 offered to 1 connected PC").arg(version)
                       : QStringLiteral("Version %1 offered to %2 connected PCs").arg(version).arg(reached);
        } catch (const WireError &) {
            // The server has already taken the offer, so an answer without a readable count only
            // drops the number from the message and still counts as a success.
            said = QStringLiteral("Version %1 offered").arg(version);
        }
    Q_EMIT snack(said, ok ? kDoneGreen : kErrorRed, snackMs);
    Q_EMIT changeFinished(ok);
}

void SetupController::close() {
    // Stops the answers to changes, which carry no generation. Nothing sets it back, so a closed
    // controller takes no later answers either.
    m_open = false;
    ++m_generation;
}
