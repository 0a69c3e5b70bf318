/*
 * Gives QML a snapshot of the stored sign-in. The properties are CONSTANT and have no change
 * signal, so a sign-in or sign-out after construction shows only in a newly created object.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

/// @brief The sign-in settings of this PC as the views show them (read when created).
class SessionInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username READ username CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(qint64 userId READ userId CONSTANT)
    Q_PROPERTY(qint64 roomId READ roomId CONSTANT)
    Q_PROPERTY(QString roomName READ roomName CONSTANT)
  public:
    explicit SessionInfo(QObject *parent = nullptr);
    [[nodiscard]] QString username() const { return m_username; }
    [[nodiscard]] QString displayName() const { return m_displayName; }
    [[nodiscard]] qint64 userId() const { return m_userId; }
    [[nodiscard]] qint64 roomId() const { return m_roomId; }
    [[nodiscard]] QString roomName() const { return m_roomName; }

  private:
    QString m_username, m_displayName, m_roomName;
    // -1 means no id is stored; the constructor passes the same value as its default.
    qint64 m_userId = -1, m_roomId = -1;
};
