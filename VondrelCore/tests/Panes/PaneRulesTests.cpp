/*
 * Checks the small decisions the chat and transcript panes leave to plain functions: when a
 * message may be sent, which links open and when a speaker is marked doubtful. Each test runs a
 * table of inputs against pure results, with no pane or event loop.
 */
#include "VondrelCore/Panes/ChatPaneRules.h"
#include "VondrelCore/Panes/TranscriptPaneRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vondrel;

TEST(ChatPaneRules, SendIsReadyForTextBeyondSpacesAndTabsWhileNoAnswerComes)
{
    struct Case {
        QString text;
        bool isTyping;
        bool ready;
    };
    const std::vector<Case> cases = {
        {"", false, false},
        {"   ", false, false},
        {"\t \t", false, false},
        {QString::fromUtf8("\u00A0\u3000"), false, false}, // other spaces are blanks too
        {"hi", false, true},
        {"  hi\t", false, true},
        {"\n", false, true}, // line breaks are not trimmed
        {"hi", true, false},
        {"", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatPaneRules::isSendReady(c.text, c.isTyping), c.ready)
            << '"' << c.text.toStdString() << "\" typing " << c.isTyping;
}

TEST(ChatPaneRules, OnlyWebAndMailLinksOpen)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {"https://example.com/plan", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:maya@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ssh://host", false},
        {"vondrel://open", false},
        {"/relative/path", false},
        {"notes.md", false},
        {"https://", false},
        {"mailto:", false},
        {"", false},
    };
    for (const auto& [url, openable] : cases)
        EXPECT_EQ(ChatPaneRules::isOpenableLink(url), openable) << url.toStdString();
}

TEST(TranscriptPaneRules, ASpeakerIsDoubtfulBelowOneHalf)
{
    // The limit itself is not doubtful: 0.49 is, 0.5 is not. NaN is never below a half, and
    // speakers 5 and -1 have no entry, so none of these is marked.
    const std::map<int64_t, double> confidences = {
        {0, 0.49}, {1, 0.5}, {2, 0.0}, {3, 0.99}, {4, std::numeric_limits<double>::quiet_NaN()}};
    // The same cases go through the map handed to QML, so both overloads must agree.
    const QVariantMap fromQml = TranscriptPaneRules::toQml(confidences);
    const std::vector<std::pair<int64_t, bool>> cases = {
        {0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {5, false}, {-1, false}};
    for (const auto& [speaker, low] : cases) {
        EXPECT_EQ(TranscriptPaneRules::isLowConfidence(confidences, speaker), low) << speaker;
        EXPECT_EQ(TranscriptPaneRules::isLowConfidence(fromQml, speaker), low) << speaker;
    }
    EXPECT_FALSE(TranscriptPaneRules::isLowConfidence(std::map<int64_t, double>{}, 0));
    // Converted blindly, this text would become 0 and count as doubtful.
    EXPECT_FALSE(TranscriptPaneRules::isLowConfidence(QVariantMap{{"0", "not a number"}}, 0));
}
