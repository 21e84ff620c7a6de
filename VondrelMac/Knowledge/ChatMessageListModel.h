#pragma once

#include "VondrelCore/Records/ChatMessage.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// One conversation as a list model, a row per message in order. Roles: id,
// role ("user" or "assistant"), text, and citations (a list of maps with
// recordingID, title, date in seconds since 2001-01-01, and tag; empty when
// the answer has none). A conversation that only grew inserts the new rows,
// so the view keeps its delegates and scroll position; anything else resets.
class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The conversation belongs to AppState.knowledge")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RoleRole,
        TextRole,
        CitationsRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setMessages(std::vector<ChatMessage> messages);
    const std::vector<ChatMessage>& messages() const { return messages_; }
    int count() const { return static_cast<int>(messages_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<ChatMessage> messages_;
};

} // namespace vondrel
