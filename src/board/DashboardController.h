#pragma once

#include "alerts/AlertLogModel.h"
#include "board/AlertToasts.h"
#include "board/BoardActions.h"
#include "board/BoardEffects.h"
#include "board/BoardSummary.h"
#include "board/LiveChannel.h"
#include "board/RoomListModel.h"
#include "core/Version.h"
#include "domain/BoardState.h"
#include "net/ChatEventStream.h"
#include "platform/ViewMode.h"
#include "session/ServerTrustPrompt.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

/// @brief The dashboard while it is open: the board's state, its live link and the room actions.
/// QML draws it. What an event asks beyond the board goes through the effects runner
/// (BoardEffects); the window, the tray and the view mode are the shell's (ShellPort); the voice
/// dialog and the client update have controllers of their own.
class DashboardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectionChanged)
    Q_PROPERTY(int reconnectAttempts READ reconnectAttempts NOTIFY connectionChanged)
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(ViewModes::ViewMode viewMode READ viewMode NOTIFY viewModeChanged)
    /// The live chat events, for the chat screen to listen to while it is open.
    Q_PROPERTY(QObject *chatEvents READ chatEvents CONSTANT)
    Q_PROPERTY(QString roomName READ roomName NOTIFY roomNameChanged)
    /// The signed-in user may set up the practice: the title bar offers "Practice Setup".
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY isAdminChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY boardChanged)
    Q_PROPERTY(int roomCount READ roomCount NOTIFY boardChanged)
    /// The server takes "On my way": the toast, the cards and the tiles offer it.
    Q_PROPERTY(bool canRespond READ canRespond NOTIFY boardChanged)
    Q_PROPERTY(QVariantList alertTypes READ alertTypes NOTIFY boardChanged)
    Q_PROPERTY(QAbstractItemModel *rooms READ rooms CONSTANT)
    Q_PROPERTY(AlertLogModel *alertLog READ alertLog CONSTANT)
    Q_PROPERTY(AlertToasts *toasts READ toasts CONSTANT)
    /// The strips', the badge's and the dock's texts.
    Q_PROPERTY(BoardSummary *summary READ summary CONSTANT)
    /// Why the server refused this PC's registration, "" when it did not.
    Q_PROPERTY(QString deviceNotice READ deviceNotice NOTIFY boardChanged)
    /// The connecting panel's line.
    Q_PROPERTY(QString connectingText READ connectingText NOTIFY connectionChanged)
    /// Why the link is down and not tried again ("" while it is not): the server's certificate was
    /// refused, or the server answers only over HTTPS. Nothing is sent to it meanwhile.
    Q_PROPERTY(QString linkNotice READ linkNotice NOTIFY connectionChanged)
    /// What the notice offers: "Review Certificate", "Switch to HTTPS", or "" for nothing.
    Q_PROPERTY(QString linkNoticeAction READ linkNoticeAction NOTIFY connectionChanged)
    /// The question "Review Certificate" opens.
    Q_PROPERTY(ServerTrustPrompt *trust READ trust CONSTANT)
    /// "v" and the product version, for the title bar.
    Q_PROPERTY(QString version READ version CONSTANT)
    /// The longest sticky note the server accepts.
    Q_PROPERTY(int maxNoteLength READ maxNoteLength CONSTANT)

  public:
    static inline const QString kVersion = QStringLiteral("v" MENDORA_VERSION);

    explicit DashboardController(QObject *parent = nullptr);
    ~DashboardController() override;

    [[nodiscard]] QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    [[nodiscard]] bool connected() const { return m_channel && m_channel->connected(); }
    [[nodiscard]] int reconnectAttempts() const { return m_channel ? m_channel->reconnectAttempts() : 0; }
    [[nodiscard]] QString deviceId() const { return m_deviceId; }
    [[nodiscard]] static ViewMode viewMode();
    [[nodiscard]] QString roomName() const { return m_roomName; }
    [[nodiscard]] bool isAdmin() const { return m_isAdmin; }
    /// Rooms with an active page.
    [[nodiscard]] int activeCount() const { return int(m_board.activePages().size()); }
    [[nodiscard]] int roomCount() const { return int(m_board.rooms.size()); }
    [[nodiscard]] bool canRespond() const { return m_board.canRespond; }
    [[nodiscard]] QVariantList alertTypes() const;
    [[nodiscard]] QAbstractItemModel *rooms() const { return m_rooms.get(); }
    [[nodiscard]] AlertLogModel *alertLog() const { return m_alertLog.get(); }
    [[nodiscard]] AlertToasts *toasts() const { return m_toasts.get(); }
    [[nodiscard]] BoardSummary *summary() const { return m_summary.get(); }
    [[nodiscard]] QString deviceNotice() const { return m_board.deviceNotice; }
    [[nodiscard]] QString connectingText() const;
    [[nodiscard]] QString linkNotice() const;
    [[nodiscard]] QString linkNoticeAction() const;
    [[nodiscard]] ServerTrustPrompt *trust() { return &m_trust; }
    [[nodiscard]] static QString version() { return kVersion; }
    [[nodiscard]] static int maxNoteLength() { return BoardActions::kMaxNoteLength; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] QObject *chatEvents() { return &m_chatEvents; }

    /// The clock and timings this dashboard runs on, for a dashboard built in C++ (one built by QML
    /// takes its engine's). Must outlive the dashboard; set before opening.
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    /// Opening: timers, listeners, preferences; the first connect follows the first frame.
    Q_INVOKABLE void open();
    /// Called once the dashboard's first frame is on screen.
    Q_INVOKABLE void firstFrameDrawn();
    /// Closing: every timer, the link and the snoozes stop.
    Q_INVOKABLE void close();

    Q_INVOKABLE void sendPage(int roomId, int typeId);
    Q_INVOKABLE void acknowledgeRoom(int roomId);
    Q_INVOKABLE void snoozeRoom(int roomId);
    /// "On my way" to the room's waiting page.
    Q_INVOKABLE void respondToRoom(int roomId);
    Q_INVOKABLE void setRoomStatus(int roomId, int statusIndex);
    Q_INVOKABLE void saveNote(int roomId, const QString &note);
    Q_INVOKABLE void broadcast(int typeId);
    /// The ticker's "CLEAR ALL": every active page, in board order.
    Q_INVOKABLE void acknowledgeAll();
    /// The alert toast's buttons: the toast goes at once, then the action.
    Q_INVOKABLE void snoozeFromToast();
    Q_INVOKABLE void clearFromToast();
    /// "On my way" from the alert toast; the toast goes.
    Q_INVOKABLE void respondFromToast();
    Q_INVOKABLE void retryNow();
    /// The notice's action. "Review Certificate": the refused certificate's fingerprint is put to
    /// the user; trusted, the link connects again at once. "Switch to HTTPS": a new dashboard on the
    /// address the server named.
    Q_INVOKABLE void takeLinkNoticeAction();
    /// "Change Server" in the connecting panel.
    Q_INVOKABLE void changeServer();
    /// The Switch Server dialog's result: a new dashboard for a new, non-empty address.
    Q_INVOKABLE void switchServer(const QString &typed);
    /// "Sign Out" in the Switch User dialog.
    Q_INVOKABLE void switchUser();
    /// The view-mode toggle: the mode is stored and the window follows.
    Q_INVOKABLE void setViewMode(ViewModes::ViewMode mode);
    /// A tap on the dock opens the full board; pressing and dragging it moves the window.
    Q_INVOKABLE void openFromDock();
    Q_INVOKABLE void startDockDrag();

  Q_SIGNALS:
    /// "Reply" on a desktop notification that could not hold a reply box: open the chat on the
    /// sender's conversation (by the name the notification showed).
    void openChatRequested(const QString &sender);
    void serverUrlChanged();
    void connectionChanged();
    void deviceIdChanged();
    void viewModeChanged();
    void roomNameChanged();
    void isAdminChanged();
    void boardChanged();
    /// The paging server offered a client update (its UPDATE_AVAILABLE event as JSON text).
    void updateOffered(const QString &event);
    void snack(const QString &text, const QColor &color, int durationMs);
    /// A room action's request has come back and everything it does afterwards is done.
    void actionFinished();
    /// Leave for a new dashboard on this address.
    void openDashboard(const QString &serverUrl);
    /// Leave for sign-in on this address.
    void openSignIn(const QString &serverUrl);
    /// "Change Server": leave the dashboard.
    void leave();

  private:
    // Tests and the board's benchmark reach the board and the live channel behind the screen.
    friend class AlertToastsTest;
    friend struct BoardBench;
    friend class ChatServerTest;
    friend class DashboardTest;
    [[nodiscard]] BoardState &board() { return m_board; }
    [[nodiscard]] LiveChannel *channel() const { return m_channel.get(); }

    QCoro::Task<> loadPrefs();
    /// The room this PC stands in and whether its user is an administrator, as sign-in stored them.
    void loadSignedIn();
    QCoro::Task<> signOut();
    QCoro::Task<> _reviewCertificate();
    void noteRefusal(const std::optional<CertificateRefusal> &refusal);
    /// After a plain link went down: does the server answer only over HTTPS?
    QCoro::Task<> checkHttpsOnly();
    Room roomById(qint64 id) const;

    QString m_serverUrl;
    /// Taken when the dashboard opens: the one set in C++, else its QML engine's.
    const TimeContext *m_timeSource = nullptr;
    TimeContext m_time;
    ContextClock m_clock{&m_time};
    BoardState m_board;
    std::unique_ptr<RoomListModel> m_rooms;
    std::unique_ptr<AlertLogModel> m_alertLog;
    std::unique_ptr<BoardSummary> m_summary;
    std::unique_ptr<AlertToasts> m_toasts;
    std::unique_ptr<BoardEffects> m_effects;
    std::unique_ptr<LiveChannel> m_channel;
    ChatEventStream m_chatEvents;
    std::unique_ptr<BoardActions> m_actions;
    QTimer m_tick;
    bool m_open = false;
    QString m_deviceId;
    QString m_roomName;
    bool m_isAdmin = false;
    std::optional<CertificateRefusal> m_refusal;
    ServerTrustPrompt m_trust;
    /// The https:// address the server named for itself: the plain link is closed for good.
    QString m_httpsUrl;
    bool m_checkingHttps = false;
};
