/*
 * Maps chat events to a new layout, and a layout to the places where the conversation and the
 * question field are drawn. The overloads taking QString parse raw values, pass them to the typed
 * overloads and turn the answer back into text or a map, so each decision is made once, in typed
 * code. Those decisions depend on their arguments alone. Only ask() and openCitation() reach the
 * library and knowledge areas, through pointers that may be null.
 */
#include "VondrelMac/Chat/ChatRules.h"

#include "Platform/Text/UnicodeText.h"
#include "VondrelMac/ContentView/MainWindowRules.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/State/AppState.h"

#include <algorithm>

namespace vondrel {

namespace {

// A tab is a control character, outside Unicode's space separator category, so it needs its own
// test.
bool isChatPadding(char32_t c)
{
    return c == U'\t' || platform::isSpaceSeparator(c);
}

// Only the mode can fail to parse; the empty result lets each caller pick its own fallback.
std::optional<ChatRules::Layout> chatLayoutFrom(const QString& mode, bool expanded)
{
    const auto parsed = fromRawValue<ChatMode>(mode.toStdString());
    if (!parsed)
        return std::nullopt;
    return ChatRules::Layout{*parsed, expanded};
}

QString chatPlaceText(ChatPlace place)
{
    return qml::toQString(rawValue(place));
}

} // namespace

ChatRules::ChatRules(LibraryArea* library, KnowledgeArea* knowledge, QObject* parent)
    : QObject(parent)
    , library_(library)
    , knowledge_(knowledge)
{
}

ChatRules* ChatRules::create(QQmlEngine* engine, QJSEngine*)
{
    // The engine owns what create() returns.
    AppState* state = AppState::create(engine, nullptr);
    // With null areas, ask() returns false and openCitation() just hands the id back.
    return state ? new ChatRules(state->libraryArea(), state->knowledgeArea()) : new ChatRules(nullptr, nullptr);
}

bool ChatRules::ask(const QString& recordingID)
{
    // The QPointers turn null when an area is destroyed, so they are tested on every call, and
    // before knowledge_ is read for the text.
    if (!library_ || !knowledge_ || isBlank(knowledge_->chatInputText()))
        return false;
    // sendChatMessage() is given no id, so the meeting has to be made active before the question
    // goes out.
    library_->setActiveRecordingIDText(recordingID);
    knowledge_->sendChatMessage();
    return true;
}

QString ChatRules::openCitation(const QString& recordingID)
{
    if (library_)
        library_->setActiveRecordingIDText(recordingID);
    return recordingID;
}

bool ChatRules::isBlank(const QString& input)
{
    // Whole code points are tested, so a surrogate pair counts as one character. all_of is true
    // for an empty range, which makes an empty field blank.
    const auto units = input.toUcs4();
    return std::all_of(units.begin(), units.end(), [](uint c) { return isChatPadding(static_cast<char32_t>(c)); });
}

ChatRules::Layout ChatRules::layoutAfter(ChatEvent event, Layout layout)
{
    // Sidebar and full always come out expanded, while bottom keeps the current flag: {bottom,
    // false} becomes {sidebar, true}, and {full, true} becomes {bottom, true}.
    const auto choose = [&](ChatMode mode) {
        // The window's own rule for the layout picker decides the expansion.
        const bool expanded = MainWindowRules::chatExpandedAfterChoosing(qml::toQString(rawValue(mode)), layout.expanded);
        return Layout{mode, expanded};
    };
    switch (event) {
    // A default Layout, bottom and collapsed, replaces whatever was passed in.
    case ChatEvent::windowShown: return {};
    case ChatEvent::chooseBottom: return choose(ChatMode::bottom);
    case ChatEvent::chooseSidebar: return choose(ChatMode::sidebar);
    case ChatEvent::chooseFull: return choose(ChatMode::full);
    case ChatEvent::toggleConversation:
    case ChatEvent::showChatPanelCommand: return {layout.mode, !layout.expanded};
    case ChatEvent::askFromBar: return {layout.mode, true};
    case ChatEvent::askFromPanel: return layout;
    case ChatEvent::closeSidePanel:
    case ChatEvent::backToNotes:
    case ChatEvent::backToLibrary: return {layout.mode, false};
    }
    // Reached only by a value that is no enumerator. The switch has no default, so compilers that
    // check enum switches can point out an event added without a case.
    return layout;
}

double ChatRules::animationSeconds(ChatEvent event)
{
    switch (event) {
    case ChatEvent::windowShown:
    case ChatEvent::askFromPanel: return 0;
    case ChatEvent::showChatPanelCommand:
    case ChatEvent::backToLibrary: return 0.3;
    // An event added to ChatEvent lands here and runs in 0.25 seconds unless it gets its own case.
    default: return 0.25;
    }
}

QVariantMap ChatRules::layoutAfter(const QString& event, const QString& mode, bool expanded)
{
    const auto parsedEvent = fromRawValue<ChatEvent>(event.toStdString());
    const auto layout = chatLayoutFrom(mode, expanded);
    if (!parsedEvent || !layout)
        return {{"chatMode", mode}, {"inlineChatExpanded", expanded}, {"animationSeconds", 0.0}};
    const Layout after = layoutAfter(*parsedEvent, *layout);
    return {{"chatMode", qml::toQString(rawValue(after.mode))}, {"inlineChatExpanded", after.expanded},
        {"animationSeconds", animationSeconds(*parsedEvent)}};
}

ChatPlace ChatRules::conversationPlace(Layout layout, int messageCount)
{
    // The strip needs something to show; the panels show their empty states.
    if (layout.mode == ChatMode::bottom && messageCount == 0)
        return ChatPlace::none;
    // An expanded conversation shares the question field's place: {bottom, true} with 3 messages
    // gives bar, and {sidebar, true} with none gives sidePanel. Collapsed, it is hidden even where
    // the field stays visible.
    return layout.expanded ? questionFieldPlace(layout) : ChatPlace::none;
}

ChatPlace ChatRules::questionFieldPlace(Layout layout)
{
    switch (layout.mode) {
    // The bar keeps its field when collapsed; the two panels exist only while expanded.
    case ChatMode::bottom: return ChatPlace::bar;
    case ChatMode::sidebar: return layout.expanded ? ChatPlace::sidePanel : ChatPlace::none;
    case ChatMode::full: return layout.expanded ? ChatPlace::fullPanel : ChatPlace::none;
    }
    return ChatPlace::none;
}

QString ChatRules::conversationPlace(const QString& mode, bool expanded, int messageCount)
{
    const auto layout = chatLayoutFrom(mode, expanded);
    return chatPlaceText(layout ? conversationPlace(*layout, messageCount) : ChatPlace::none);
}

QString ChatRules::questionFieldPlace(const QString& mode, bool expanded)
{
    const auto layout = chatLayoutFrom(mode, expanded);
    return chatPlaceText(layout ? questionFieldPlace(*layout) : ChatPlace::none);
}

bool ChatRules::showsConversationToggle(const QString& mode, int messageCount)
{
    // An unknown mode parses to an empty optional, which never equals bottom, so the toggle stays
    // hidden.
    return fromRawValue<ChatMode>(mode.toStdString()) == ChatMode::bottom && messageCount > 0;
}

QString ChatRules::placeholder(ChatScope scope)
{
    return scope == ChatScope::thisMeeting ? QStringLiteral("Ask about this meeting\u2026")
                                           : QStringLiteral("Search across all meetings\u2026");
}

QString ChatRules::placeholder(const QString& scope)
{
    return placeholder(fromRawValue<ChatScope>(scope.toStdString()).value_or(ChatScope::thisMeeting));
}

QString ChatRules::emailButtonText(bool isDraftingEmail)
{
    return isDraftingEmail ? QStringLiteral("Drafting\u2026") : QStringLiteral("Follow-up email");
}

} // namespace vondrel
