#pragma once

#include "VondrelCore/Support/RawValues.h"

namespace vondrel {

// What moves the chat's layout or opens and closes the conversation.
enum class ChatEvent {
    windowShown,
    chooseBottom,
    chooseSidebar,
    chooseFull,
    // The bar's conversation toggle.
    toggleConversation,
    askFromBar,
    askFromPanel,
    closeSidePanel,
    backToNotes,
    // The menus' "Show Chat Panel".
    showChatPanelCommand,
    // The meeting page's way back to the library.
    backToLibrary
};

constexpr platform::RawValueTable<ChatEvent, 11> rawValueTable(ChatEvent)
{
    return {"ChatEvent", {{
        {ChatEvent::windowShown, "windowShown"},
        {ChatEvent::chooseBottom, "chooseBottom"},
        {ChatEvent::chooseSidebar, "chooseSidebar"},
        {ChatEvent::chooseFull, "chooseFull"},
        {ChatEvent::toggleConversation, "toggleConversation"},
        {ChatEvent::askFromBar, "askFromBar"},
        {ChatEvent::askFromPanel, "askFromPanel"},
        {ChatEvent::closeSidePanel, "closeSidePanel"},
        {ChatEvent::backToNotes, "backToNotes"},
        {ChatEvent::showChatPanelCommand, "showChatPanelCommand"},
        {ChatEvent::backToLibrary, "backToLibrary"},
    }}};
}

// Where a piece of the chat sits: nowhere, in the bar at the page's foot
// (for the conversation, the strip above it), in the side panel, or in the
// panel that replaces the meeting's body.
enum class ChatPlace {
    none,
    bar,
    sidePanel,
    fullPanel
};

constexpr platform::RawValueTable<ChatPlace, 4> rawValueTable(ChatPlace)
{
    return {"ChatPlace", {{
        {ChatPlace::none, "none"},
        {ChatPlace::bar, "bar"},
        {ChatPlace::sidePanel, "sidePanel"},
        {ChatPlace::fullPanel, "fullPanel"},
    }}};
}

} // namespace vondrel
