/*
 * Turns chat messages into maps keyed by field name and hands them to the base model, which serves
 * the rows from then on. One role table links the two sides: reading a field, naming the roles for
 * QML and finding what changed in a row all go through it.
 */
#include "VondrelMac/Knowledge/ChatMessageListModel.h"

#include "Platform/Values/Date.h"
#include "VondrelMac/Areas/QmlForms.h"

#include <QVariantList>
#include <QVariantMap>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& messageRoles()
{
    using M = ChatMessageListModel;
    // A new field needs its Role value, an entry here and a key of the same spelling in
    // setMessages.
    static const QHash<int, QByteArray> roles
        = {{M::IdRole, "id"}, {M::RoleRole, "role"}, {M::TextRole, "text"}, {M::CitationsRole, "citations"}};
    return roles;
}

QVariantList citationsForQml(const std::optional<std::vector<ChatMessage::Citation>>& citations)
{
    QVariantList list;
    // An absent list and an empty one both end as an empty list, so QML can loop over the value
    // without a null check.
    for (const auto& c : citations.value_or(std::vector<ChatMessage::Citation>{}))
        list << QVariantMap{{"recordingID", QString::fromStdString(c.recordingID.toString())},
            {"title", QString::fromStdString(c.title)}, {"date", platform::secondsSinceReferenceDate(c.date)},
            {"tag", QString::fromStdString(c.tag)}};
    return list;
}

} // namespace

void ChatMessageListModel::setMessages(const std::vector<ChatMessage>& messages)
{
    QVariantList items;
    items.reserve(static_cast<qsizetype>(messages.size()));
    for (const ChatMessage& message : messages)
        items << QVariantMap{{"id", QString::fromStdString(message.id.toString())},
            {"role", qml::toQString(rawValue(message.role))}, {"text", QString::fromStdString(message.text)},
            {"citations", citationsForQml(message.citations)}};
    // The whole conversation is passed at each update; the base works out the differences, with
    // changedRoles below comparing a row's old and new maps.
    setItems(items);
}

QVariant ChatMessageListModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, messageRoles());
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return messageRoles();
}

QList<int> ChatMessageListModel::changedRoles(const QVariant& before, const QVariant& after) const
{
    return changedFieldRoles(before, after, messageRoles());
}

} // namespace vondrel
