#pragma once

#include "core/TimeContext.h"
#include "net/HttpClient.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

/// @brief My Profile: the signed-in user's name (read-only) and the display name others see, stored
/// at once and sent to the server when the user is known there; a refusal there is shown as one.
class DisplayNameController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString serverUrl READ serverUrl WRITE setServerUrl NOTIFY serverUrlChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY loaded)
    /// The display name the field opens with: the stored one, else the user name.
    Q_PROPERTY(QString displayName READ displayName NOTIFY loaded)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY stateChanged)
    /// The longest name the server takes, in the field's units (UTF-16, as the server counts).
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)

  public:
    explicit DisplayNameController(QObject *parent = nullptr);

    [[nodiscard]] QString serverUrl() const { return m_serverUrl; }
    void setServerUrl(const QString &url);
    [[nodiscard]] QString userName() const { return m_userName; }
    [[nodiscard]] QString displayName() const { return m_displayName; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool saved() const { return m_saved; }
    [[nodiscard]] qint64 userId() const { return m_userId; }
    static constexpr int kMaxLength = 60;
    [[nodiscard]] int maxLength() const { return kMaxLength; }

    /// For a controller built in C++; one built by QML takes its engine's. Set before load().
    void setTimeContext(const TimeContext *time) { m_timeSource = time; }

    /// Reads the user name, id and display name the sign-in stored.
    Q_INVOKABLE void load();
    /// "Save Display Name" with the field's text.
    Q_INVOKABLE void save(const QString &text);
    /// The screen has closed: nothing that finishes later shows anything.
    Q_INVOKABLE void close();

  Q_SIGNALS:
    void serverUrlChanged();
    void loaded();
    void stateChanged();
    void snack(const QString &text, const QColor &color, int durationMs);
    /// A save has done all it does (the server's answer included).
    void saveFinished();

  private:
    QCoro::Task<> _save(QString text);
    /// What the server's answer to the rename means for the user: "" when it took the name.
    static QString refusalOf(const HttpResponse &answer);

    QString m_serverUrl;
    const TimeContext *m_timeSource = nullptr;
    TimeContext m_time;
    QString m_userName;
    qint64 m_userId = -1;
    QString m_displayName;
    bool m_saving = false;
    bool m_saved = false;
    bool m_open = true;
    QTimer m_savedLook;
};
