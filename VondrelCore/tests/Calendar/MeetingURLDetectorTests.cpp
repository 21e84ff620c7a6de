#include "VondrelCore/Calendar/MeetingURLDetector.h"

#include <gtest/gtest.h>

namespace vondrel {
namespace {

TEST(MeetingURLDetectorTest, FirstMatchEdgeCases)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> link;
    };
    const std::vector<Case> cases = {
        {"bare zoom domain", "Join https://zoom.us/j/123", "https://zoom.us/j/123"},
        {"zoom sub-domain", "Join https://us02web.zoom.us/j/123?pwd=x now", "https://us02web.zoom.us/j/123?pwd=x"},
        {"full stop after the link", "See https://meet.google.com/abc-defg-hij.", "https://meet.google.com/abc-defg-hij"},
        {"parentheses", "(https://x.webex.com/meet/ann)", "https://x.webex.com/meet/ann"},
        {"angle brackets and quotes", "<\"https://whereby.com/team\">;", "https://whereby.com/team"},
        {"upper-case scheme and domain", "HTTPS://X.ZOOM.US/j/9", "HTTPS://X.ZOOM.US/j/9"},
        {"teams on microsoft.com", "https://teams.microsoft.com/l/meetup-join/19%3a1", "https://teams.microsoft.com/l/meetup-join/19%3a1"},
        {"teams on live.com", "https://teams.live.com/meet/123", "https://teams.live.com/meet/123"},
        {"bare whereby and teams domains are found", "http://whereby.com/x", "http://whereby.com/x"},
        {"bare bluejeans domain", "https://bluejeans.com/123", "https://bluejeans.com/123"},
        {"bare webex domain", "https://webex.com/meet/ann", "https://webex.com/meet/ann"},
        {"bluejeans sub-domain", "https://go.bluejeans.com/123", "https://go.bluejeans.com/123"},
        {"meet host only right after the scheme", "https://x.meet.google.com/abc", std::nullopt},
        {"no scheme", "zoom.us/j/123 and meet.google.com/abc", std::nullopt},
        {"nothing after the slash", "https://meet.google.com/ and https://x.zoom.us/", std::nullopt},
        {"a link carried in another host's query is found on its own",
         "https://safe.example.com/?u=https://x.zoom.us/j/1", "https://x.zoom.us/j/1"},
        {"service order wins over position", "https://meet.google.com/abc then https://x.zoom.us/j/1", "https://x.zoom.us/j/1"},
        {"unparsable first match moves to the next service, not the next match",
         "https://x.zoom.us/j/1%zz https://y.zoom.us/j/2 https://meet.google.com/abc", "https://meet.google.com/abc"},
        {"empty text", "", std::nullopt},
    };
    const MeetingURLDetector detector;
    for (const Case& c : cases)
        EXPECT_EQ(detector.firstMatch(c.text), c.link) << c.name;
}

// Only the host decides the service: a domain anywhere else in a link, or
// a host that merely ends in the domain's letters, is another site.
TEST(MeetingURLDetectorTest, TheHostMustBeTheServices)
{
    struct Case {
        const char* text;
        std::optional<std::string> link;
    };
    const std::vector<Case> cases = {
        {"https://phish.example/zoom.us/j/1", std::nullopt},
        {"https://phish.example/j/1?to=x.zoom.us/j/1", std::nullopt},
        {"https://zoom.us.phish.example/j/1", std::nullopt},
        {"https://evilzoom.us/j/1", std::nullopt},
        {"https://zoom.us@phish.example/j/1", std::nullopt},
        {"https://x.zoom.us:443@phish.example/j/1", std::nullopt},
        {"https://phish.example/teams.microsoft.com/l/1", std::nullopt},
        {"https://phish.example/#meet.google.com/abc", std::nullopt},
        {"https://notwebex.com/meet/ann", std::nullopt},
        {"https://phish.example/zoom.us/j/1 and then https://x.zoom.us/j/2", "https://x.zoom.us/j/2"},
        {"https://x.zoom.us:443/j/1", "https://x.zoom.us:443/j/1"},
        {"https://Ann@X.Webex.com/meet/ann", "https://Ann@X.Webex.com/meet/ann"},
        {"https://eu.whereby.com/team", "https://eu.whereby.com/team"},
    };
    const MeetingURLDetector detector;
    for (const Case& c : cases)
        EXPECT_EQ(detector.firstMatch(c.text), c.link) << c.text;
}

TEST(MeetingURLDetectorTest, DetectJoinsNotesLocationAndURL)
{
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> texts;
        std::optional<std::string> link;
    };
    const std::vector<Case> cases = {
        {"notes win over location for one service",
         {"https://a.zoom.us/j/1", "https://b.zoom.us/j/2", std::nullopt}, "https://a.zoom.us/j/1"},
        {"meet in notes beats webex in location", {"https://meet.google.com/abc", "https://x.webex.com/m", std::nullopt},
         "https://meet.google.com/abc"},
        {"the URL field alone", {std::nullopt, std::nullopt, "https://x.webex.com/m"}, "https://x.webex.com/m"},
        {"no match runs across fields", {"https://x.zoom.us", "/j/1", std::nullopt}, std::nullopt},
        {"nothing present", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
    };
    const MeetingURLDetector detector;
    for (const Case& c : cases)
        EXPECT_EQ(detector.detect(c.texts), c.link) << c.name;
}

} // namespace
} // namespace vondrel
