#include "VondrelMac/tests/qml/ChatViewTestSupport.h"

#include "VondrelCore/Records/ChatMessage.h"
#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/State/AppState.h"

#include <QVariantMap>

namespace vondrel {

using platform::Uuid;

ChatViewTestSupport::ChatViewTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

void ChatViewTestSupport::setConversation(const QString& recordingID, const QVariantList& messages)
{
    std::vector<ChatMessage> conversation;
    for (const auto& item : messages) {
        const auto message = item.toMap();
        ChatMessage made{Uuid::random(),
            message.value("role").toString() == "user" ? ChatMessage::Role::user : ChatMessage::Role::assistant,
            message.value("text").toString().toStdString(), std::nullopt};
        if (message.contains("citations")) {
            made.citations.emplace();
            for (const auto& cited : message.value("citations").toList()) {
                const auto citation = cited.toMap();
                made.citations->push_back({Uuid::fromString(citation.value("recordingID").toString().toStdString()).value(),
                    citation.value("title").toString().toStdString(), platform::Date{},
                    citation.value("tag").toString().toStdString()});
            }
        }
        conversation.push_back(std::move(made));
    }
    auto& knowledge = state_.knowledge();
    auto all = knowledge.chatByRecording();
    all[Uuid::fromString(recordingID.toStdString()).value()] = std::move(conversation);
    knowledge.setChatByRecording(std::move(all));
}

void ChatViewTestSupport::setChatting(const QString& recordingID, bool chatting)
{
    auto& knowledge = state_.knowledge();
    auto pending = knowledge.pendingAnswersByRecording();
    pending[Uuid::fromString(recordingID.toStdString()).value()] = chatting ? 1 : 0;
    knowledge.setPendingAnswersByRecording(std::move(pending));
}

void ChatViewTestSupport::reset()
{
    auto& knowledge = state_.knowledge();
    knowledge.setChatByRecording({});
    knowledge.setChatInput("");
    knowledge.setChatScope(ChatScope::thisMeeting);
    knowledge.setPendingAnswersByRecording({});
    knowledge.setChatRecordingIDText("");
}

} // namespace vondrel
