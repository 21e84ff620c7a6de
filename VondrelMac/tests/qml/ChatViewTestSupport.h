#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace vondrel {

class AppState;

// Puts into the program's state what the chat views show and QML cannot set:
// a meeting's conversation with sources, and a meeting's answer pending.
class ChatViewTestSupport : public QObject {
    Q_OBJECT
public:
    explicit ChatViewTestSupport(AppState& state, QObject* parent = nullptr);

    // Each message a map of role ("user" or "assistant"), text and, for an
    // answer with sources, citations: maps of recordingID, title and tag.
    Q_INVOKABLE void setConversation(const QString& recordingID, const QVariantList& messages);
    Q_INVOKABLE void setChatting(const QString& recordingID, bool chatting);
    // No conversations, no question, this meeting's scope, nothing pending.
    Q_INVOKABLE void reset();

private:
    AppState& state_;
};

} // namespace vondrel
