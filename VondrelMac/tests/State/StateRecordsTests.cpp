/*
 * Pins down the contract of small value types: the raw text of enumerations, what counts as equal
 * between two records, and the JSON a stored record is written to and read from. Each test builds
 * its own values and shares no state with the others. The equality tests also support the JSON
 * ones, because a round trip is judged by the record's own comparison.
 */
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/Records/MeetingBrief.h"
#include "VondrelMac/Records/Recipe.h"
#include "VondrelMac/Records/RecordingFolder.h"
#include "VondrelMac/Records/SearchResult.h"
#include "VondrelMac/Records/SpeakerRenameTarget.h"
#include "VondrelMac/Capture/CaptureMode.h"
#include "VondrelMac/Knowledge/ChatScope.h"
#include "VondrelMac/Settings/ThemeMode.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <vector>

using namespace vondrel;
using platform::Json;

namespace {

// Takes the same number the JSON form holds: at(86400.5) is written out as 86400.5, so an expected
// text can be read straight off the argument.
platform::Date at(double secondsSince2001)
{
    return platform::dateFromSecondsSinceReferenceDate(secondsSince2001);
}

} // namespace

TEST(StateEnumerations, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(rawValue(CaptureMode::mic), "mic");
    EXPECT_EQ(rawValue(CaptureMode::systemAudio), "systemAudio");
    // The theme's raw texts are not its enumerator names: "Day" gives light and "Night" gives
    // dark.
    EXPECT_EQ(platform::fromRawValue<ThemeMode>("Day"), ThemeMode::light);
    EXPECT_EQ(platform::fromRawValue<ThemeMode>("Night"), ThemeMode::dark);
    EXPECT_EQ(platform::fromRawValue<ThemeMode>("System"), ThemeMode::system);
    // "day" and "system" fail on case alone, while "light" and "dark" fail because enumerator
    // names are not raw values.
    for (const char* text : {"day", "light", "dark", "system"})
        EXPECT_EQ(platform::fromRawValue<ThemeMode>(text), std::nullopt) << text;
    EXPECT_EQ(platform::fromRawValue<ChatScope>("All Meetings"), ChatScope::allMeetings);
    // The raw text has a capital and a space, so the enumerator's spelling finds nothing.
    EXPECT_EQ(platform::fromRawValue<ChatScope>("allMeetings"), std::nullopt);
    EXPECT_EQ(platform::fromRawValue<SearchResult::MatchType>("Transcript"), SearchResult::MatchType::transcript);
    EXPECT_EQ(platform::fromRawValue<SearchResult::MatchType>("notes"), std::nullopt);
}

TEST(SpeakerRenameTargetTest, IdentityIgnoresTheLabelButEqualityDoesNot)
{
    const auto recording = *platform::Uuid::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E");
    const SpeakerRenameTarget a{recording, 2, "Speaker 3"};
    const SpeakerRenameTarget b{recording, 2, "Dana"};
    // The identity is the recording's UUID text, a hyphen and the local ID as stored. Local ID 2
    // gives "-2" even though the label reads "Speaker 3".
    EXPECT_EQ(a.id(), "0F8FAD5B-D9CB-469F-A165-70867728950E-2");
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    // Local ID 0 is an ordinary speaker and still gets its suffix.
    EXPECT_EQ((SpeakerRenameTarget{recording, 0, "x"}.id()), "0F8FAD5B-D9CB-469F-A165-70867728950E-0");
}

TEST(StateRecordsEquality, TextComparesByCanonicalEquivalenceAndListsByOrder)
{
    const auto id = platform::Uuid::random();
    // The bytes C3 A9 are one precomposed letter, while 65 CC 81 below is a plain e followed by a
    // combining accent. Both show the same text, so comparing byte by byte would wrongly tell the
    // two names apart.
    const Recipe composed{id, "Caf\xC3\xA9", "doc", "p", "c", false, at(1)};
    Recipe decomposed = composed;
    decomposed.name = "Cafe\xCC\x81";
    EXPECT_EQ(composed, decomposed);
    Recipe later = composed;
    later.createdAt = at(2);
    EXPECT_NE(composed, later);

    const MeetingBrief brief{id, "Sync", {"Ann", "Bo"}, at(0), "text", 2, {"x", "y"}};
    MeetingBrief reordered = brief;
    // The same two names in another order make a different brief, so the list must not be compared
    // as a set.
    reordered.attendees = {"Bo", "Ann"};
    EXPECT_NE(brief, reordered);
}

// Each change alters one field; every one must make the record differ.
template <typename Record>
void expectEveryFieldCounts(const Record& record, const std::vector<std::function<void(Record&)>>& changes)
{
    // Without this check, a comparison that never finds records equal would pass the whole loop.
    EXPECT_EQ(record, record);
    for (size_t i = 0; i < changes.size(); ++i) {
        // Every round starts from a fresh copy, so a difference can come only from the change
        // being tried and not from an earlier one.
        Record changed = record;
        changes[i](changed);
        // The number in the message is the change's position in the list, counted from zero.
        EXPECT_NE(changed, record) << typeid(Record).name() << " change " << i;
    }
}

// Nothing here counts a record's fields: a new field is covered only once a change for it is added
// to that record's list. Each change must also move away from the starting value, such as a count
// from 3 to 4 or a flag from false to true, or the copy stays equal and the check fails.
TEST(StateRecordsEquality, EveryFieldTakesPart)
{
    const auto id = platform::Uuid::random();
    const auto otherID = platform::Uuid::random();
    expectEveryFieldCounts<LearnedSpeaker>({"Dana", 3, at(1)}, {[](auto& r) { r.name += "x"; }, [](auto& r) { r.recordingCount = 4; }, [](auto& r) { r.lastSeen = at(2); }});
    expectEveryFieldCounts<Recipe>({id, "n", "i", "p", "c", false, at(1)}, {[&](auto& r) { r.id = otherID; }, [](auto& r) { r.name += "x"; }, [](auto& r) { r.icon += "x"; }, [](auto& r) { r.prompt += "x"; }, [](auto& r) { r.category += "x"; }, [](auto& r) { r.isBuiltIn = true; }, [](auto& r) { r.createdAt = at(2); }});
    expectEveryFieldCounts<RecordingFolder>({id, "n", "i", "mint", at(1)}, {[&](auto& r) { r.id = otherID; }, [](auto& r) { r.name += "x"; }, [](auto& r) { r.icon += "x"; }, [](auto& r) { r.color += "x"; }, [](auto& r) { r.createdAt = at(2); }});
    expectEveryFieldCounts<LiveSuggestion>({id, "i", "Question", "t", "09:00"}, {[&](auto& r) { r.id = otherID; }, [](auto& r) { r.icon += "x"; }, [](auto& r) { r.category += "x"; }, [](auto& r) { r.text += "x"; }, [](auto& r) { r.timestamp += "x"; }});
    expectEveryFieldCounts<MeetingBrief>({id, "Sync", {"Ann"}, at(0), "text", 2, {"x"}}, {[&](auto& r) { r.id = otherID; }, [](auto& r) { r.meetingTitle += "x"; }, [](auto& r) { r.attendees.push_back("Bo"); }, [](auto& r) { r.generatedAt = at(1); }, [](auto& r) { r.content += "x"; }, [](auto& r) { r.pastMeetingCount = 3; }, [](auto& r) { r.pastMeetingTitles.clear(); }});
    expectEveryFieldCounts<SpeakerRenameTarget>({id, 2, "Speaker 3"}, {[&](auto& r) { r.recordingID = otherID; }, [](auto& r) { r.speakerLocalID = 1; }, [](auto& r) { r.currentLabel += "x"; }});
}

TEST(StateRecordsJson, StoredRecordsWriteEveryKeyInOrderAndRoundTrip)
{
    // Given in lower case on purpose: the expected JSON below has it in upper case, so the written
    // form does not depend on how the ID was typed.
    const auto id = *platform::Uuid::fromString("0f8fad5b-d9cb-469f-a165-70867728950e");
    const LearnedSpeaker speaker{"Dana", 3, at(86400.5)};
    const Recipe recipe{id, "Action Items", "checklist", "List them", "Productivity", true, at(0)};
    const RecordingFolder folder{id, "Clients", "folder.fill", "mint", at(-978307200)};

    // The comparison is on text, so key order and number form count too. The half second survives,
    // and the count 3 has no fraction while the whole date 0 below is written as 0.0.
    EXPECT_EQ(Json(speaker).dump(), R"({"name":"Dana","recordingCount":3,"lastSeen":86400.5})");
    EXPECT_EQ(Json(recipe).dump(),
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Action Items","icon":"checklist","prompt":"List them","category":"Productivity","isBuiltIn":true,"createdAt":0.0})");
    EXPECT_EQ(Json(folder).dump(),
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Clients","icon":"folder.fill","color":"mint","createdAt":-978307200.0})");

    EXPECT_EQ(Json(speaker).get<LearnedSpeaker>(), speaker);
    EXPECT_EQ(Json(recipe).get<Recipe>(), recipe);
    EXPECT_EQ(Json(folder).get<RecordingFolder>(), folder);

    // A key the record does not know is passed over when reading, and the known fields still
    // arrive unchanged.
    auto withExtra = Json(folder);
    withExtra["unknown"] = 1;
    EXPECT_EQ(withExtra.get<RecordingFolder>(), folder);
}

TEST(StateRecordsJson, EveryKeyIsRequiredAndTyped)
{
    const auto id = platform::Uuid::random();
    const Json speaker = LearnedSpeaker{"Dana", 3, at(1)};
    const Json recipe = Recipe{id, "n", "i", "p", "c", false, at(1)};
    const Json folder = RecordingFolder{id, "n", "i", "violet", at(1)};

    // One key is taken out of a fresh copy each time, so the failure can only be due to that key.
    // No field falls back to a default.
    for (const auto& key : {"name", "recordingCount", "lastSeen"}) {
        auto broken = speaker;
        broken.erase(key);
        EXPECT_THROW(broken.get<LearnedSpeaker>(), platform::JsonError) << key;
    }
    for (const auto& key : {"id", "name", "icon", "prompt", "category", "isBuiltIn", "createdAt"}) {
        auto broken = recipe;
        broken.erase(key);
        EXPECT_THROW(broken.get<Recipe>(), platform::JsonError) << key;
    }
    for (const auto& key : {"id", "name", "icon", "color", "createdAt"}) {
        auto broken = folder;
        broken.erase(key);
        EXPECT_THROW(broken.get<RecordingFolder>(), platform::JsonError) << key;
    }

    // Dates are stored as numbers, so a date written as text is refused even when it is well
    // formed.
    auto textDate = folder;
    textDate["createdAt"] = "2024-01-01T00:00:00Z";
    EXPECT_THROW(textDate.get<RecordingFolder>(), platform::JsonError);
    // A fraction must not be cut down to 1 without notice.
    auto fractionalCount = speaker;
    fractionalCount["recordingCount"] = 1.5;
    EXPECT_THROW(fractionalCount.get<LearnedSpeaker>(), platform::JsonError);
    // Bad UUID text comes out as the same JsonError as a missing key, so a reader has one error
    // type to catch.
    auto badId = recipe;
    badId["id"] = "not-a-uuid";
    EXPECT_THROW(badId.get<Recipe>(), platform::JsonError);
    // The number 1 does not pass for true.
    auto numberFlag = recipe;
    numberFlag["isBuiltIn"] = 1;
    EXPECT_THROW(numberFlag.get<Recipe>(), platform::JsonError);
}
