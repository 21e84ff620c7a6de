#pragma once

#include "VondrelMac/Chat/ChatEvent.h"
#include "VondrelMac/ContentView/ChatMode.h"
#include "VondrelMac/Knowledge/ChatScope.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vondrel {

class KnowledgeArea;
class LibraryArea;

// The meeting chat's rules: when a question is blank, how the layout and the
// conversation's visibility follow each event, what the bar shows and which
// controls take input, and where the message list scrolls. Plain functions
// of their inputs; the window keeps the values (MainWindowState.qml) and the
// knowledge area the conversations. Only the two actions, asking and opening
// a citation, act on the state.
class ChatRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Layout {
        ChatMode mode = ChatMode::bottom;
        bool expanded = false;
        bool operator==(const Layout&) const = default;
    };

    // The list's row with no position: scrolling to it scrolls nowhere.
    static constexpr int noRow = -1;
    Q_PROPERTY(int noRow READ noRowValue CONSTANT)
    int noRowValue() const { return noRow; }

    // Without the areas the actions do nothing.
    ChatRules(LibraryArea* library, KnowledgeArea* knowledge, QObject* parent = nullptr);

    // QML's instance, acting on the state provided to `engine`.
    static ChatRules* create(QQmlEngine* engine, QJSEngine*);

    // Asking about the meeting `recordingID` from its page: a blank question
    // does nothing and says false; otherwise the meeting becomes the active
    // recording and the question is sent. The bar then expands the
    // conversation (layoutAfter askFromBar), a panel leaves it.
    Q_INVOKABLE bool ask(const QString& recordingID);
    // A citation chip: the cited meeting becomes the active recording first;
    // the id returned is what the window opens next.
    Q_INVOKABLE QString openCitation(const QString& recordingID);

    // Nothing but spaces, tabs and other space separators (U+00A0 among
    // them); a line break is text.
    Q_INVOKABLE static bool isBlank(const QString& input);
    // The send button shows only for a question that is not blank.
    Q_INVOKABLE static bool showsSendButton(const QString& input) { return !isBlank(input); }

    static Layout layoutAfter(ChatEvent event, Layout layout);
    // Seconds of ease-in-out the event's change runs in; 0 for none.
    static double animationSeconds(ChatEvent event);
    // {chatMode, inlineChatExpanded, animationSeconds} after the event; an
    // unknown event or mode changes nothing and runs no animation.
    Q_INVOKABLE static QVariantMap layoutAfter(const QString& event, const QString& mode, bool expanded);
    // Its two values apart, for views that set them.
    Q_INVOKABLE static QString chatModeAfter(const QString& event, const QString& mode, bool expanded)
    {
        return layoutAfter(event, mode, expanded).value(QStringLiteral("chatMode")).toString();
    }
    Q_INVOKABLE static bool expandedAfter(const QString& event, const QString& mode, bool expanded)
    {
        return layoutAfter(event, mode, expanded).value(QStringLiteral("inlineChatExpanded")).toBool();
    }

    // Where the conversation is shown, and where the question field is.
    static ChatPlace conversationPlace(Layout layout, int messageCount);
    static ChatPlace questionFieldPlace(Layout layout);
    Q_INVOKABLE static QString conversationPlace(const QString& mode, bool expanded, int messageCount);
    Q_INVOKABLE static QString questionFieldPlace(const QString& mode, bool expanded);

    // The bar's conversation toggle: only in the bottom layout with messages;
    // its badge counts questions and answers and hides while expanded.
    Q_INVOKABLE static bool showsConversationToggle(const QString& mode, int messageCount);
    Q_INVOKABLE static QString badgeText(int messageCount) { return QString::number(messageCount); }
    Q_INVOKABLE static double badgeOpacity(bool expanded) { return expanded ? 0 : 1; }

    static QString placeholder(ChatScope scope);
    Q_INVOKABLE static QString placeholder(const QString& scope);

    // A page's answer is pending when the knowledge area's chattingRecordingIDs
    // names its meeting; another meeting's pending answer leaves it free.
    Q_INVOKABLE static bool isChattingAbout(const QStringList& chattingRecordingIDs, const QString& recordingID)
    {
        return !recordingID.isEmpty() && chattingRecordingIDs.contains(recordingID);
    }
    // Question fields need a usable transcript and no answer pending; send
    // buttons only the latter. The e-mail button waits for a draft or a
    // notes run under way and needs a usable transcript.
    Q_INVOKABLE static bool questionFieldEnabled(bool hasUsableTranscript, bool isChatting)
    {
        return hasUsableTranscript && !isChatting;
    }
    Q_INVOKABLE static bool sendButtonEnabled(bool isChatting) { return !isChatting; }
    Q_INVOKABLE static bool emailButtonEnabled(bool isDraftingEmail, bool isEnhancing, bool hasUsableTranscript)
    {
        return !isDraftingEmail && !isEnhancing && hasUsableTranscript;
    }
    Q_INVOKABLE static QString emailButtonText(bool isDraftingEmail);

    // The row to bring to the bottom when the list holds `count` messages:
    // the last one, or noRow for an empty list.
    Q_INVOKABLE static int scrollRowForCount(int count) { return count > 0 ? count - 1 : noRow; }
    // The "Thinking…" row is scrolled to only when an answer starts.
    Q_INVOKABLE static bool scrollsToThinking(bool wasChatting, bool isChatting) { return !wasChatting && isChatting; }

private:
    QPointer<LibraryArea> library_;
    QPointer<KnowledgeArea> knowledge_;
};

} // namespace vondrel
