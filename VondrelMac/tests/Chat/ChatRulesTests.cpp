/*
 * Checks the plain decisions behind the chat view: what counts as blank text, how a named event
 * changes the layout, and what a given layout shows or enables. The functions are called on
 * ChatRules itself with simple values, so no application state or model is set up. Most tests walk
 * a table of inputs and expected results, and stream the input or a label into the failure message
 * to tell which row broke. Layouts go in as text and flags and come back in a QVariantMap, so its
 * keys and the mode names spelled here are part of the contract.
 */
#include "VondrelMac/Chat/ChatRules.h"

#include <gtest/gtest.h>

using namespace vondrel;

namespace {

// Gives the mode in the text form that layoutAfter takes and returns, so the table below can be
// written with the enum and still compare strings.
QString chatModeText(ChatMode mode)
{
    // The size is passed along with the pointer, so the raw text need not end in a zero byte.
    const auto raw = rawValue(mode);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

} // namespace

TEST(ChatRules, BlankIsSpacesTabsAndSpaceSeparatorsButNotLineBreaks)
{
    // A line break counts as content: " \r\n " is not blank although the characters around the
    // break are spaces, and the line separator U+2028 behaves like "\n". The no-break space U+00A0
    // and the em space U+2003 count as spaces.
    const struct {
        QString input;
        bool blank;
    } cases[] = {
        {"", true},
        {"   ", true},
        {"\t \t", true},
        {QString::fromUtf8("\u00A0"), true},
        {QString::fromUtf8(" \u2003\u00A0\t"), true},
        {"\n", false},
        {" \r\n ", false},
        {QString::fromUtf8("\u2028"), false},
        {" word ", false},
        {QString::fromUtf8("\u00A0x\u00A0"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatRules::isBlank(c.input), c.blank) << c.input.toStdString();
        // Checked as the exact opposite of blank, so that neither rule can change alone: "\n" is
        // not blank and therefore shows the button.
        EXPECT_EQ(ChatRules::showsSendButton(c.input), !c.blank) << c.input.toStdString();
    }
}

TEST(ChatRules, EachEventMovesTheLayoutAsTheTransitionTableSays)
{
    using M = ChatMode;
    // A row reads: event, mode and expanded before, mode and expanded after, seconds of animation.
    // chooseBottom keeps the expanded flag as it was, while chooseSidebar and chooseFull open a
    // collapsed conversation. showChatPanelCommand flips the flag and keeps the mode: full/false
    // becomes full/true, bottom/true becomes bottom/false.
    const struct {
        const char* event;
        M mode;
        bool expanded;
        M modeAfter;
        bool expandedAfter;
        double seconds;
    } cases[] = {
        {"windowShown", M::full, true, M::bottom, false, 0},
        {"chooseBottom", M::full, true, M::bottom, true, 0.25},
        {"chooseBottom", M::sidebar, false, M::bottom, false, 0.25},
        {"chooseSidebar", M::bottom, false, M::sidebar, true, 0.25},
        {"chooseSidebar", M::sidebar, true, M::sidebar, true, 0.25},
        {"chooseFull", M::bottom, false, M::full, true, 0.25},
        {"toggleConversation", M::bottom, false, M::bottom, true, 0.25},
        {"toggleConversation", M::bottom, true, M::bottom, false, 0.25},
        {"askFromBar", M::bottom, false, M::bottom, true, 0.25},
        {"askFromBar", M::sidebar, false, M::sidebar, true, 0.25},
        {"askFromPanel", M::sidebar, true, M::sidebar, true, 0},
        {"askFromPanel", M::bottom, false, M::bottom, false, 0},
        {"closeSidePanel", M::sidebar, true, M::sidebar, false, 0.25},
        {"backToNotes", M::full, true, M::full, false, 0.25},
        {"showChatPanelCommand", M::full, false, M::full, true, 0.3},
        {"showChatPanelCommand", M::bottom, true, M::bottom, false, 0.3},
        {"backToLibrary", M::sidebar, true, M::sidebar, false, 0.3},
    };
    for (const auto& c : cases) {
        const QVariantMap after = ChatRules::layoutAfter(c.event, chatModeText(c.mode), c.expanded);
        const QString label = QString("%1 from %2/%3").arg(c.event, chatModeText(c.mode)).arg(c.expanded);
        EXPECT_EQ(after.value("chatMode").toString(), chatModeText(c.modeAfter)) << label.toStdString();
        EXPECT_EQ(after.value("inlineChatExpanded").toBool(), c.expandedAfter) << label.toStdString();
        // 0.3 has no exact binary form, so the comparison allows a few units in the last place.
        EXPECT_DOUBLE_EQ(after.value("animationSeconds").toDouble(), c.seconds) << label.toStdString();
    }

    // Unknown names change nothing.
    for (const auto& [event, mode] : {std::pair{"askFromSomewhere", "full"}, std::pair{"chooseFull", "floating"}}) {
        // The first pair has an unknown event with a real mode, the second a real event with an
        // unknown mode. Either way the mode comes back as given: "floating" is not replaced by a
        // default.
        const QVariantMap after = ChatRules::layoutAfter(event, mode, false);
        EXPECT_EQ(after.value("chatMode").toString(), mode);
        EXPECT_FALSE(after.value("inlineChatExpanded").toBool());
        EXPECT_EQ(after.value("animationSeconds").toDouble(), 0);
    }
}

TEST(ChatRules, TheLayoutDecidesWhereTheConversationAndTheQuestionFieldAre)
{
    // In "bottom" the question field stays in the bar whether expanded or not, but the
    // conversation needs both expansion and a message: true with 0 gives "none", true with 1 gives
    // "bar". An expanded panel shows conversation and field even with 0 messages. An unknown mode
    // places nothing.
    const struct {
        const char* mode;
        bool expanded;
        int messages;
        const char* conversation;
        const char* field;
        bool toggle;
    } cases[] = {
        {"bottom", false, 0, "none", "bar", false},
        {"bottom", false, 3, "none", "bar", true},
        {"bottom", true, 0, "none", "bar", false},
        {"bottom", true, 1, "bar", "bar", true},
        {"sidebar", false, 2, "none", "none", false},
        {"sidebar", true, 0, "sidePanel", "sidePanel", false},
        {"sidebar", true, 2, "sidePanel", "sidePanel", false},
        {"full", false, 2, "none", "none", false},
        {"full", true, 0, "fullPanel", "fullPanel", false},
        {"floating", true, 2, "none", "none", false},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.mode) + (c.expanded ? " expanded, " : " collapsed, ") + std::to_string(c.messages);
        EXPECT_EQ(ChatRules::conversationPlace(c.mode, c.expanded, c.messages), c.conversation) << label;
        EXPECT_EQ(ChatRules::questionFieldPlace(c.mode, c.expanded), c.field) << label;
        EXPECT_EQ(ChatRules::showsConversationToggle(c.mode, c.messages), c.toggle) << label;
    }
}

TEST(ChatRules, TheBadgeCountsEveryMessageAndHidesWhileExpanded)
{
    // The count is written out with no upper cap: 105 gives "105", not a shortened form.
    for (const auto& [count, text] : {std::pair{1, "1"}, std::pair{2, "2"}, std::pair{12, "12"}, std::pair{105, "105"}})
        EXPECT_EQ(ChatRules::badgeText(count), text);
    EXPECT_EQ(ChatRules::badgeOpacity(true), 0);
    EXPECT_EQ(ChatRules::badgeOpacity(false), 1);
}

TEST(ChatRules, PlaceholdersFollowTheScope)
{
    EXPECT_EQ(ChatRules::placeholder("This Meeting"), QString::fromUtf8("Ask about this meeting\u2026"));
    EXPECT_EQ(ChatRules::placeholder("All Meetings"), QString::fromUtf8("Search across all meetings\u2026"));
    // The enum and the display text must lead to the same words, so that the two ways of naming a
    // scope cannot drift apart.
    EXPECT_EQ(ChatRules::placeholder(ChatScope::allMeetings), ChatRules::placeholder("All Meetings"));
}

TEST(ChatRules, ControlsTakeInputOnlyWhenTheirWorkCanRun)
{
    // The field needs usable and no chat under way. Send looks at chatting alone, so the third row
    // has it enabled though usable is false. Email needs usable with neither drafting nor
    // enhancing, and ignores chatting, as the second row shows.
    const struct {
        bool usable, chatting, drafting, enhancing;
        bool field, send, email;
    } cases[] = {
        {true, false, false, false, true, true, true},
        {true, true, false, false, false, false, true},
        {false, false, false, false, false, true, false},
        {false, true, false, false, false, false, false},
        {true, false, true, false, true, true, false},
        {true, false, false, true, true, true, false},
        {true, true, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        const std::string label = "usable " + std::to_string(c.usable) + ", chatting " + std::to_string(c.chatting) +
            ", drafting " + std::to_string(c.drafting) + ", enhancing " + std::to_string(c.enhancing);
        EXPECT_EQ(ChatRules::questionFieldEnabled(c.usable, c.chatting), c.field) << label;
        EXPECT_EQ(ChatRules::sendButtonEnabled(c.chatting), c.send) << label;
        EXPECT_EQ(ChatRules::emailButtonEnabled(c.drafting, c.enhancing, c.usable), c.email) << label;
    }
    EXPECT_EQ(ChatRules::emailButtonText(true), QString::fromUtf8("Drafting\u2026"));
    EXPECT_EQ(ChatRules::emailButtonText(false), "Follow-up email");
}

TEST(ChatRules, APageWaitsOnlyForItsOwnMeetingsAnswer)
{
    // The place in the list does not matter, since b is found behind a, and a page with an empty
    // id waits for nothing even while another meeting's answer is pending.
    const QString a = "8F0C3C66-0D4B-4E0B-9A41-0B7C2C1F5A11", b = "1D2E3F40-5A6B-4C7D-8E9F-A0B1C2D3E4F5";
    const struct {
        QStringList chatting;
        QString page;
        bool waits;
    } cases[] = {
        {{}, a, false},
        {{a}, a, true},
        {{a}, b, false},
        {{a, b}, b, true},
        {{a}, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatRules::isChattingAbout(c.chatting, c.page), c.waits) << c.chatting.join(",").toStdString() << " on " << c.page.toStdString();
}

TEST(ChatRules, TheListScrollsToItsLastRowAndToThinkingOnlyWhenAnAnswerStarts)
{
    // The row is the count less one, so 40 messages give row 39. An empty list gives -1 by the
    // same sum, which is the value of noRow.
    for (const auto& [count, row] : {std::pair{0, ChatRules::noRow}, std::pair{1, 0}, std::pair{2, 1}, std::pair{40, 39}})
        EXPECT_EQ(ChatRules::scrollRowForCount(count), row) << count;
    EXPECT_EQ(ChatRules::noRow, -1) << "a position no row has";

    const struct {
        // What counts is the change, not the state: true after true does not scroll, so hearing
        // twice of the same wait moves the list once.
        bool was, now, scrolls;
    } thinking[] = {{false, true, true}, {true, false, false}, {true, true, false}, {false, false, false}};
    for (const auto& c : thinking)
        EXPECT_EQ(ChatRules::scrollsToThinking(c.was, c.now), c.scrolls) << c.was << " -> " << c.now;
}
