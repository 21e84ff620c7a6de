#pragma once

#include "VondrelCore/Panes/IdentifiedRowsModel.h"
#include "VondrelCore/Records/ChatMessage.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// One conversation as a list model, a row per message in order. Roles: id,
// role ("user" or "assistant"), text, and citations (a list of maps with
// recordingID, title, date in seconds since 2001-01-01, and tag; empty when
// the answer has none). An update changes only what changed, by message id:
// a new message is an inserted row and a message whose text grows announces
// its own row's changed roles, so the view keeps its delegates and scroll
// position.
// (The base is named in full so that QML's type tools find it.)
class ChatMessageListModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The conversation belongs to AppState.knowledge")

public:
    enum Role {
        IdRole = ItemRole + 1,
        RoleRole,
        TextRole,
        CitationsRole,
    };

    using IdentifiedRowsModel::IdentifiedRowsModel;

    void setMessages(const std::vector<ChatMessage>& messages);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> changedRoles(const QVariant& before, const QVariant& after) const override;
};

} // namespace vondrel
