#pragma once

#include "core/TimeContext.h"
#include "net/PagingApi.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// @brief Practice Setup, for administrators: the practice's rooms, alert types and staff as the
/// paging server keeps them, and every change to them sent through the one client of the server. A change
/// is shown once the server has taken it (the lists are read again); a refusal shows the server's
/// reason. Every board follows the server's CONFIG_UPDATE on its own.
class SetupController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    /// The rooms in the server's order: {id, name, color, description}.
    Q_PROPERTY(QVariantList rooms READ rooms NOTIFY listsChanged)
    /// The alert types in the server's order: {id, label, color, icon}, and from a server that escalates
    /// {escalateAfter, line}.
    Q_PROPERTY(QVariantList alertTypes READ alertTypes NOTIFY listsChanged)
    /// The staff: {id, username, displayName, isAdmin, icon, line} (line: the user name, and
    /// "administrator" for one).
    Q_PROPERTY(QVariantList staff READ staff NOTIFY listsChanged)
    /// The PCs whose device id belongs to a user: {id (the device id), name, icon, user, line} (line:
    /// the user, "connected" or when last seen, and the start of the id).
    Q_PROPERTY(QVariantList devices READ devices NOTIFY listsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    /// Why the lists could not be read: the server's reason or that it could not be reached; "" when
    /// they were.
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    /// The colours offered for a room or an alert type, as "#RRGGBB".
    Q_PROPERTY(QStringList colours READ colours CONSTANT)
    /// The icons offered for an alert type: names of the icon font.
    Q_PROPERTY(QStringList icons READ icons CONSTANT)
    /// The escalation times offered for an alert type: {seconds, label}, "Never" first.
    Q_PROPERTY(QVariantList escalationChoices READ escalationChoices CONSTANT)

  public:
    explicit SetupController(QObject *parent = nullptr);

    [[nodiscard]] QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    [[nodiscard]] QVariantList rooms() const { return m_rooms; }
    [[nodiscard]] QVariantList alertTypes() const { return m_alertTypes; }
    [[nodiscard]] QVariantList staff() const { return m_staff; }
    [[nodiscard]] QVariantList devices() const { return m_devices; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] QString loadError() const { return m_loadError; }
    [[nodiscard]] static QStringList colours();
    [[nodiscard]] static QStringList icons();
    [[nodiscard]] static QVariantList escalationChoices();
    /// "Never", "30 seconds", "1 minute", "2 minutes" and so on.
    Q_INVOKABLE static QString escalationText(int seconds);

    /// Reads both lists.
    Q_INVOKABLE void load();
    /// A new room when id is -1, else the room's name, colour and description.
    Q_INVOKABLE void saveRoom(int id, const QString &name, const QString &color, const QString &description);
    Q_INVOKABLE void deleteRoom(int id);
    /// Moves the room one place up (delta -1) or down (+1) on every board.
    Q_INVOKABLE void moveRoom(int id, int delta);
    /// A new alert type when id is -1, else the type's label, colour, icon and escalation time (in
    /// seconds, 0 never; -1 sends none, for a server that does not escalate).
    Q_INVOKABLE void saveAlertType(int id, const QString &label, const QString &color, const QString &icon,
                                   int escalateAfter = -1);
    Q_INVOKABLE void deleteAlertType(int id);
    /// What is wrong with a PIN typed twice, "" when nothing: "A PIN is 4 to 12 digits." or "The two
    /// PINs differ."; an empty pin is fine when the PIN is kept (not required).
    Q_INVOKABLE static QString pinProblem(const QString &pin, const QString &again, bool required);
    /// A new member of staff when id is -1 (with a user name and a PIN), else the member's display
    /// name, administrator flag and, when one is typed, new PIN.
    Q_INVOKABLE void saveStaff(int id, const QString &username, const QString &displayName, bool isAdmin,
                               const QString &pin);
    Q_INVOKABLE void deleteStaff(int id);
    /// The PC's device id no longer belongs to its user (a PC that changed hands, or was stolen).
    Q_INVOKABLE void releaseDevice(const QString &deviceId);
    /// Offers every connected client this version of the client, with its notes and the installer's
    /// address; clients download only from an https address whose installer is signed.
    Q_INVOKABLE void offerUpdate(const QString &version, const QString &notes, const QString &installerUrl);
    /// The screen closed: answers still on their way change nothing.
    Q_INVOKABLE void close();

  Q_SIGNALS:
    void serverUrlChanged();
    void listsChanged();
    void stateChanged();
    /// A load has ended, read or failed.
    void loaded();
    /// A change has come back: taken (the lists read again) or refused (the reason shown).
    void changeFinished(bool ok);
    /// A short message at the bottom of the screen.
    void snack(const QString &text, const QColor &color, int durationMs);

  private:
    QCoro::Task<> loadLists();
    QCoro::Task<> send(QCoro::Task<HttpResponse> request, QString done);
    QCoro::Task<> sendOffer(Json offer, QString version);
    [[nodiscard]] PagingApi api() const;
    [[nodiscard]] const TimeContext &time() const;
    void setState(bool loading, bool saving, const QString &loadError);
    /// What a failed answer shows: the server's reason, else what went wrong.
    [[nodiscard]] static QString failure(const HttpResponse &answer);

    QString m_serverUrl;
    QVariantList m_rooms;
    QVariantList m_alertTypes;
    QVariantList m_staff;
    QVariantList m_devices;
    bool m_loading = false;
    bool m_saving = false;
    QString m_loadError;
    int m_generation = 0; // counts loads and closes: a late answer of an earlier one is dropped
    bool m_open = true;
};
