#include "VondrelMac/Knowledge/ChatMessageListModel.h"

#include "Platform/Values/Date.h"
#include "VondrelMac/Areas/QmlForms.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace vondrel {

namespace {

QVariantList citationsForQml(const std::optional<std::vector<ChatMessage::Citation>>& citations)
{
    QVariantList list;
    for (const auto& c : citations.value_or(std::vector<ChatMessage::Citation>{}))
        list << QVariantMap{{"recordingID", QString::fromStdString(c.recordingID.toString())},
            {"title", QString::fromStdString(c.title)}, {"date", platform::secondsSinceReferenceDate(c.date)},
            {"tag", QString::fromStdString(c.tag)}};
    return list;
}

} // namespace

void ChatMessageListModel::setMessages(std::vector<ChatMessage> messages)
{
    const size_t old = messages_.size();
    const bool grew = messages.size() > old && std::equal(messages_.begin(), messages_.end(), messages.begin());
    if (grew) {
        beginInsertRows({}, static_cast<int>(old), static_cast<int>(messages.size()) - 1);
        messages_ = std::move(messages);
        endInsertRows();
    } else if (messages != messages_) {
        beginResetModel();
        messages_ = std::move(messages);
        endResetModel();
    }
    if (messages_.size() != old)
        emit countChanged();
}

int ChatMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ChatMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const ChatMessage& message = messages_[static_cast<size_t>(index.row())];
    switch (role) {
    case IdRole: return QString::fromStdString(message.id.toString());
    case RoleRole: return qml::toQString(rawValue(message.role));
    case TextRole: return QString::fromStdString(message.text);
    case CitationsRole: return citationsForQml(message.citations);
    default: return {};
    }
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return {{IdRole, "id"}, {RoleRole, "role"}, {TextRole, "text"}, {CitationsRole, "citations"}};
}

} // namespace vondrel
