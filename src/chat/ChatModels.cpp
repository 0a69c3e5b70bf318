#include "chat/ChatModels.h"

using ChatData::initialOf;

int ConversationListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_users.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatData::ChatUser &user = m_users.at(index.row());
    const int unread = m_unread.value(user.id, 0);
    switch (role) {
        case UserIdRole:
            return user.id;
        case UserNameRole:
            return user.userName;
        case Qt::DisplayRole:
        case DisplayNameRole:
            return user.displayName;
        case InitialRole:
            return initialOf(user.displayName);
        case PreviewRole:
            return m_previews.value(index.row());
        case UnreadRole:
            return unread;
        case BadgeRole:
            return ChatData::badge(unread);
        case SelectedRole:
            return m_selected && *m_selected == user;
        default:
            return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const {
    return {{UserIdRole, "userId"},   {UserNameRole, "userName"}, {DisplayNameRole, "displayName"},
            {InitialRole, "initial"}, {PreviewRole, "preview"},   {UnreadRole, "unread"},
            {BadgeRole, "badge"},     {SelectedRole, "selected"}};
}

void ConversationListModel::setUsers(const QList<ChatData::ChatUser> &users) {
    beginResetModel();
    m_users = users;
    m_previews = QStringList(users.size(), QString());
    endResetModel();
}

void ConversationListModel::setState(const QList<ChatData::ChatMessage> &messages,
                                     const QMap<qint64, int> &unread,
                                     const std::optional<ChatData::ChatUser> &selected,
                                     const ChatData::Me &me) {
    m_unread = unread;
    m_selected = selected;
    m_previews = ChatData::previews(messages, m_users, me);
    if (!m_users.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_users.size()) - 1),
                           {PreviewRole, UnreadRole, BadgeRole, SelectedRole});
}

int MessageListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatData::ChatMessage &m = m_messages.at(index.row());
    switch (role) {
        case UserNameRole:
            return m.userName;
        case DisplayNameRole:
            return m.displayName;
        case InitialRole:
            return initialOf(m.displayName);
        case Qt::DisplayRole:
        case MessageRole:
            return m.message;
        case TimeRole:
            return ChatData::formatTime(m.createdAt);
        case MineRole:
            return ChatData::sameName(m.userName, m_me);
        default:
            return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const {
    return {{UserNameRole, "userName"}, {DisplayNameRole, "displayName"},
            {InitialRole, "initial"},   {MessageRole, "message"},
            {TimeRole, "time"},         {MineRole, "mine"}};
}

void MessageListModel::setMessages(const QList<ChatData::ChatMessage> &messages, const QString &myUserName) {
    beginResetModel();
    m_messages = messages;
    m_me = myUserName;
    endResetModel();
}

void MessageListModel::append(const ChatData::ChatMessage &message) {
    const int row = int(m_messages.size());
    beginInsertRows({}, row, row);
    m_messages << message;
    endInsertRows();
}
