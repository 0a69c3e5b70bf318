#pragma once

#include "core/TimeContext.h"
#include "domain/Room.h"
#include "domain/StaffMember.h"
#include "session/ServerTrustPrompt.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

/// @brief State and behaviour of the sign-in screen: loads the staff and rooms, checks the form,
/// exchanges name and PIN for a session and stores the sign-in settings. A server certificate not
/// trusted for the address (one replaced since the address screen, say) is put to the user (trust);
/// trusted, the step is done again, and until then nothing of it is sent.
class SignInController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(QVariantList users READ users NOTIFY listsChanged)
    Q_PROPERTY(QVariantList rooms READ rooms NOTIFY listsChanged)
    Q_PROPERTY(int selectedUser READ selectedUser WRITE selectUser NOTIFY selectionChanged)
    Q_PROPERTY(int selectedRoom READ selectedRoom WRITE selectRoom NOTIFY selectionChanged)
    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY pinChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    /// The practice has no administrator yet: "Set up this practice" is offered.
    Q_PROPERTY(bool needsSetup READ needsSetup NOTIFY listsChanged)
    /// The server has rooms: one must be chosen. A new practice has none until Practice Setup adds them.
    Q_PROPERTY(bool roomRequired READ roomRequired NOTIFY listsChanged)
    Q_PROPERTY(bool settingUp READ settingUp NOTIFY setupStateChanged)
    /// Why the first administrator was not made: the server's reason, or what is missing.
    Q_PROPERTY(QString setupError READ setupError NOTIFY setupStateChanged)
    /// The question about a certificate not trusted for the address.
    Q_PROPERTY(ServerTrustPrompt *trust READ trust CONSTANT)

  public:
    explicit SignInController(QObject *parent = nullptr);
    /// The clock and timings for a controller built in C++ (one built by QML takes its engine's).
    /// Must outlive the controller.
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    [[nodiscard]] QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    [[nodiscard]] QVariantList users() const;
    [[nodiscard]] QVariantList rooms() const;
    [[nodiscard]] int selectedUser() const { return m_selectedUser; }
    [[nodiscard]] int selectedRoom() const { return m_selectedRoom; }
    /// Choosing an entry selects it and clears the error. Invokable: the drop-downs call them.
    Q_INVOKABLE void selectUser(int index);
    Q_INVOKABLE void selectRoom(int index);
    [[nodiscard]] QString pin() const { return m_pin; }
    void setPin(const QString &pin);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool signingIn() const { return m_signingIn; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool needsSetup() const { return m_needsSetup; }
    [[nodiscard]] bool roomRequired() const { return !m_rooms.isEmpty(); }
    [[nodiscard]] bool settingUp() const { return m_settingUp; }
    [[nodiscard]] QString setupError() const { return m_setupError; }
    [[nodiscard]] ServerTrustPrompt *trust() { return &m_trust; }

    [[nodiscard]] const QList<StaffMember> &userList() const { return m_users; }
    [[nodiscard]] const QList<Room> &roomList() const { return m_rooms; }

    /// Loads the lists once the screen is shown.
    Q_INVOKABLE void start();
    /// The "Sign In" button and Enter in the PIN field; ignored while signing in.
    Q_INVOKABLE void signIn();
    /// What is wrong with the new administrator's PIN typed twice, "" when nothing.
    Q_INVOKABLE static QString pinProblem(const QString &pin, const QString &again);
    /// "Set up this practice": makes the first administrator with the setup code the server printed,
    /// then signs them in on this PC.
    Q_INVOKABLE void setUpPractice(const QString &setupCode, const QString &username,
                                   const QString &displayName, const QString &pin, const QString &pinAgain);
    /// The "Exit" button: ends the program with status 0.
    Q_INVOKABLE void exitApp();

    QCoro::Task<> load();

  Q_SIGNALS:
    void serverUrlChanged();
    void listsChanged();
    void selectionChanged();
    void pinChanged();
    void stateChanged();
    void setupStateChanged();
    /// The first administrator exists: the setup dialog closes while they are signed in.
    void practiceSetUp();
    /// Signed in: replace this screen with the dashboard for this server.
    void signedIn(const QString &serverUrl);

  private:
    QCoro::Task<> _signIn();
    QCoro::Task<> _setUpPractice(QString setupCode, QString username, QString displayName, QString pin);
    void setSetupState(bool settingUp, const QString &error);
    [[nodiscard]] const TimeContext &time() const;
    const TimeContext *m_timeSource = nullptr;
    void setState(bool loading, bool signingIn, const QString &error);

    QString m_serverUrl;
    QList<StaffMember> m_users;
    QList<Room> m_rooms;
    int m_selectedUser = -1;
    int m_selectedRoom = -1;
    QString m_pin;
    bool m_loading = true;
    bool m_signingIn = false;
    QString m_error;
    bool m_needsSetup = false;
    bool m_settingUp = false;
    QString m_setupError;
    ServerTrustPrompt m_trust;
};
