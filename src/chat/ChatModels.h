#pragma once

#include "chat/ChatData.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// @brief The conversation list: "Everyone", then every colleague, each with the preview of its
/// newest message, its unread counter and whether it is open.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
  public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        UserNameRole,
        DisplayNameRole,
        InitialRole,
        PreviewRole,
        UnreadRole,
        BadgeRole,
        SelectedRole
    };
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setUsers(const QList<ChatData::ChatUser> &users);
    /// Previews, counters and the open conversation, redrawn on every row.
    void setState(const QList<ChatData::ChatMessage> &messages, const QMap<qint64, int> &unread,
                  const std::optional<ChatData::ChatUser> &selected, const ChatData::Me &me);
    [[nodiscard]] const QList<ChatData::ChatUser> &users() const { return m_users; }

  private:
    QList<ChatData::ChatUser> m_users;
    QStringList m_previews;
    QMap<qint64, int> m_unread;
    std::optional<ChatData::ChatUser> m_selected;
};

/// @brief The open conversation's messages, oldest first, each marked when it is mine.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
  public:
    enum Role {
        UserNameRole = Qt::UserRole + 1,
        DisplayNameRole,
        InitialRole,
        MessageRole,
        TimeRole,
        MineRole
    };
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setMessages(const QList<ChatData::ChatMessage> &messages, const QString &myUserName);
    void append(const ChatData::ChatMessage &message);
    [[nodiscard]] const QList<ChatData::ChatMessage> &messages() const { return m_messages; }

  private:
    QList<ChatData::ChatMessage> m_messages;
    QString m_me;
};
