/*
 * Pins the stored JSON form of recordings, notes and transcript turns, along with the equality,
 * raw-value and text rules that go with them. Two fixtures hold a complete entry and a complete
 * turn as JSON; the tests decode them, remove or replace single keys, and compare the outcome with
 * values built in C++. Encoding is compared as dumped text, so key order and left-out keys count
 * as well as values. Decoding either yields a record or throws JsonError. The fixtures are built
 * anew on each call, so a test can alter its copy without affecting another.
 */
#include "VondrelCore/Records/ChatMessage.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace vondrel;
using platform::Json;
using platform::Uuid;

namespace {

// The same text stands as the "id" in fullEntry(), and the next constant's in fullTurn(); the
// comparisons with hand-built records fail if only one side is changed.
const Uuid kRecordingID = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const Uuid kTurnID = *Uuid::fromString("0A1B2C3D-4E5F-4061-8283-949596979899");

// Holds the optional preview, initials and date too, but no transcription or notes failure keys.
// The keys stand in the order the encoder writes them, because tests compare the dumped text. The
// date's fraction of .5 is exact in binary, so it survives the round trip unchanged.
Json fullEntry()
{
    return Json::parse(R"({
        "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "title": "Standup", "source": "macSystem",
        "relativeTime": "9:05 AM", "durationLabel": "12m 3s", "preview": "Meeting with Ada",
        "speakerInitials": ["A", "B"], "date": 700000000.5})");
}

// The values agree with each other: 3903.6 s rounds to 3904 s, which is 65 minutes and 4 seconds,
// and local speaker 1 carries the label "Speaker 2" because labels count from one.
Json fullTurn()
{
    return Json::parse(R"({
        "id": "0A1B2C3D-4E5F-4061-8283-949596979899", "speakerLabel": "Speaker 2", "speakerLocalID": 1,
        "timestamp": "65:04", "startSec": 3903.6, "text": "Hello", "isLive": false})");
}

} // namespace

TEST(RecordingDisplay, EncodesEveryFieldUnderItsNameInDeclaredOrder)
{
    const RecordingDisplay entry{kRecordingID,
        "Standup",
        RecordingSource::macSystem,
        "9:05 AM",
        "12m 3s",
        "Meeting with Ada",
        {"A", "B"},
        platform::dateFromSecondsSinceReferenceDate(700000000.5)};
    const Json json = entry;
    // Comparing text rather than values is what makes the order of the keys part of the check.
    EXPECT_EQ(json.dump(), fullEntry().dump());
    EXPECT_EQ(json.get<RecordingDisplay>(), entry);
}

TEST(RecordingDisplay, DecodesOldEntriesWithoutTheLaterFields)
{
    Json json = fullEntry();
    json.erase("preview");
    json.erase("speakerInitials");
    json.erase("date");
    // An entry without a date takes the time of decoding. That moment can't be known exactly, so
    // the clock is read on both sides of the decode and the date must lie between the readings.
    const auto before = std::chrono::system_clock::now();
    const auto entry = json.get<RecordingDisplay>();
    const auto after = std::chrono::system_clock::now();
    EXPECT_EQ(entry.preview, std::nullopt);
    EXPECT_TRUE(entry.speakerInitials.empty());
    EXPECT_GE(entry.date, before);
    EXPECT_LE(entry.date, after);
    // An absent preview is left out when written back, not written as null, so an old entry
    // doesn't gain the key by being read and saved.
    EXPECT_FALSE(Json(entry).contains("preview"));

    // An explicit null reads like a missing key for these two fields: no preview, and an empty
    // list of initials.
    Json nulls = fullEntry();
    nulls["preview"] = nullptr;
    nulls["speakerInitials"] = nullptr;
    const auto fromNulls = nulls.get<RecordingDisplay>();
    EXPECT_EQ(fromNulls.preview, std::nullopt);
    EXPECT_TRUE(fromNulls.speakerInitials.empty());
}

// Optional keys: a file written before they existed reads as transcribed,
// and an entry without them is written as before.
TEST(RecordingDisplay, TheTranscriptionStateIsWrittenOnlyWhileItHolds)
{
    const RecordingDisplay plain = fullEntry().get<RecordingDisplay>();
    EXPECT_FALSE(plain.awaitsTranscription);
    EXPECT_EQ(plain.transcriptionFailure, std::nullopt);
    // With the state at its defaults the output must equal the fixture, which has none of the
    // state's keys; writing false or null for them would fail here.
    EXPECT_EQ(Json(plain).dump(), fullEntry().dump());

    RecordingDisplay failed = plain;
    failed.awaitsTranscription = true;
    failed.transcriptionFailure = "Model not found.";
    const Json json = failed;
    EXPECT_EQ(json["awaitsTranscription"], true);
    EXPECT_EQ(json["transcriptionFailure"], "Model not found.");
    EXPECT_EQ(json.get<RecordingDisplay>(), failed);
    // appendJson is a second way to write an entry, onto the end of a string. Its text is parsed
    // before the comparison, so it must agree with the Json conversion in content but not in
    // spacing.
    std::string appended;
    appendJson(appended, failed);
    EXPECT_EQ(Json::parse(appended), json);

    // So is why its notes were not written, which needs both its keys.
    RecordingDisplay notesFailed = plain;
    notesFailed.notesFailure = NotesNotWritten{"quit", "Vondrel quit before they were finished."};
    const Json withNotesFailure = notesFailed;
    EXPECT_EQ(withNotesFailure["notesFailure"],
        Json({{"cause", "quit"}, {"reason", "Vondrel quit before they were finished."}}));
    EXPECT_EQ(withNotesFailure.get<RecordingDisplay>(), notesFailed);
    // The string still holds the entry appended before; two objects in a row would not parse as
    // one document.
    appended.clear();
    appendJson(appended, notesFailed);
    EXPECT_EQ(Json::parse(appended), withNotesFailure);
    // A failure with a cause but no reason makes the whole entry fail to decode, instead of being
    // read as an entry without a failure.
    Json halfKept = withNotesFailure;
    halfKept["notesFailure"].erase("reason");
    EXPECT_THROW(halfKept.get<RecordingDisplay>(), platform::JsonError);
}

TEST(RecordingDisplay, RefusesMissingOrMistypedRequiredFields)
{
    for (const char* key : {"id", "title", "source", "relativeTime", "durationLabel"}) {
        Json missing = fullEntry();
        missing.erase(key);
        EXPECT_THROW(missing.get<RecordingDisplay>(), platform::JsonError) << "without " << key;
        Json mistyped = fullEntry();
        // All five keys hold strings in the fixture, so one number serves as the wrong type for
        // each of them.
        mistyped[key] = 42;
        EXPECT_THROW(mistyped.get<RecordingDisplay>(), platform::JsonError) << "number for " << key;
    }
    Json badID = fullEntry();
    badID["id"] = "not-a-uuid";
    EXPECT_THROW(badID.get<RecordingDisplay>(), platform::JsonError);
    // Optional covers only a missing or null preview; a value of another type is still refused.
    Json badPreview = fullEntry();
    badPreview["preview"] = 3;
    EXPECT_THROW(badPreview.get<RecordingDisplay>(), platform::JsonError);
}

TEST(RecordingSource, OnlyTheFourRawValuesDecode)
{
    for (auto source : {RecordingSource::macSystem, RecordingSource::iosMic, RecordingSource::iosPhoneCall,
             RecordingSource::upload}) {
        const Json json = source;
        EXPECT_EQ(json, std::string(rawValue(source)));
        EXPECT_EQ(json.get<RecordingSource>(), source);
        EXPECT_EQ(platform::fromRawValue<RecordingSource>(rawValue(source)), source);
    }
    // The loop above takes its expected text from rawValue itself, so it would pass even if a
    // spelling changed. This literal ties one of the stored names down.
    EXPECT_EQ(rawValue(RecordingSource::iosPhoneCall), "iosPhoneCall");
    // Matching is exact, including case: "macsystem" and "MacSystem" both fail beside the valid
    // "macSystem". There is no fallback source for unknown text, numbers or null.
    for (const Json& bad : {Json("macsystem"), Json("MacSystem"), Json(""), Json("mic"), Json(1), Json(nullptr)})
        EXPECT_THROW(bad.get<RecordingSource>(), platform::JsonError) << bad.dump();

    // The refusal carries through to the entry that holds the source.
    Json entry = fullEntry();
    entry["source"] = "phone";
    EXPECT_THROW(entry.get<RecordingDisplay>(), platform::JsonError);
}

TEST(RecordingDisplay, EqualityComparesEveryFieldNotOnlyTheIdentity)
{
    const auto entry = fullEntry().get<RecordingDisplay>();
    auto renamed = entry;
    renamed.title = "Retro";
    EXPECT_NE(entry, renamed);
    auto moved = entry;
    moved.date += std::chrono::seconds(1);
    EXPECT_NE(entry, moved);
    EXPECT_EQ(entry, fullEntry().get<RecordingDisplay>());
}

TEST(NotesContent, OptionalAINotesAreLeftOutWhenAbsent)
{
    const auto typedOnly = Json::parse(R"({"typed": "call Bob"})").get<NotesContent>();
    EXPECT_EQ(typedOnly, (NotesContent{"call Bob", std::nullopt, std::nullopt}));
    EXPECT_EQ(Json(typedOnly).dump(), R"({"typed":"call Bob"})");

    // The two optional notes are independent: an original may be present while the enhanced text
    // is null. An empty typed note is valid, whereas a missing one is refused at the end of this
    // test.
    const auto withNull
        = Json::parse(R"({"typed": "", "enhanced": null, "enhancedOriginal": "x"})").get<NotesContent>();
    EXPECT_EQ(withNull, (NotesContent{"", std::nullopt, "x"}));

    const NotesContent full{"a", "b", "c"};
    EXPECT_EQ(Json(full).dump(), R"({"typed":"a","enhanced":"b","enhancedOriginal":"c"})");
    EXPECT_EQ(Json(full).get<NotesContent>(), full);
    EXPECT_THROW(Json::parse(R"({"enhanced": "b"})").get<NotesContent>(), platform::JsonError);
}

TEST(TranscriptTurn, RoundTripsAndRequiresEveryKey)
{
    const TranscriptTurn turn{kTurnID, "Speaker 2", 1, "65:04", 3903.6, "Hello", false};
    EXPECT_EQ(Json(turn).dump(), fullTurn().dump());
    EXPECT_EQ(fullTurn().get<TranscriptTurn>(), turn);

    for (const char* key : {"id", "speakerLabel", "speakerLocalID", "timestamp", "startSec", "text", "isLive"}) {
        Json missing = fullTurn();
        missing.erase(key);
        EXPECT_THROW(missing.get<TranscriptTurn>(), platform::JsonError) << "without " << key;
        // Null is no substitute for a value here, unlike for a recording's optional fields.
        Json null = fullTurn();
        null[key] = nullptr;
        EXPECT_THROW(null.get<TranscriptTurn>(), platform::JsonError) << "null " << key;
    }
}

TEST(TranscriptTurn, NumbersAndBooleansAreReadStrictly)
{
    struct Case {
        const char* key;
        Json value;
        bool accepted;
    };
    // Numbers go by value, not by notation: 2.0 is whole and fits the integer field, 1.5 does not,
    // and the integer 12 fits the floating-point start. Booleans and numbers never stand in for
    // each other, although C++ would convert them silently.
    const Case cases[] = {
        {"speakerLocalID", Json(2.0), true},
        {"speakerLocalID", Json(1.5), false},
        {"speakerLocalID", Json(true), false},
        {"speakerLocalID", Json("1"), false},
        {"startSec", Json(12), true},
        {"startSec", Json(false), false},
        {"isLive", Json(1), false},
        {"isLive", Json(true), true},
    };
    for (const auto& c : cases) {
        Json json = fullTurn();
        json[c.key] = c.value;
        if (c.accepted)
            EXPECT_NO_THROW(json.get<TranscriptTurn>()) << c.key << " = " << c.value.dump();
        else
            EXPECT_THROW(json.get<TranscriptTurn>(), platform::JsonError) << c.key << " = " << c.value.dump();
    }
}

TEST(TranscriptTurn, TimestampRoundsToTheSecondAndLetsMinutesRunPastAnHour)
{
    // Rounding comes before the split into minutes and seconds, so 59.5 becomes 60 and gives
    // "01:00", not "00:60". A half rounds up, as 0.5 shows. Minutes have no upper limit and simply
    // grow to three digits at 6000 s. Negative, NaN and infinite input gives "00:00".
    const std::pair<double, const char*> cases[] = {
        {0.0, "00:00"},
        {0.49, "00:00"},
        {0.5, "00:01"},
        {59.5, "01:00"},
        {61.2, "01:01"},
        {599.4, "09:59"},
        {3903.6, "65:04"},
        {6000.0, "100:00"},
        {-3.0, "00:00"},
        {std::nan(""), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TranscriptTurn::timestampFor(seconds), text) << seconds;
    EXPECT_EQ(TranscriptTurn::speakerLabelFor(0), "Speaker 1");
    EXPECT_EQ(TranscriptTurn::speakerLabelFor(3), "Speaker 4");
}

TEST(TranscriptTurn, OnlyTurnsWithTextStayInATranscript)
{
    struct Case {
        const char* text;
        bool hasText;
    };
    // Blank means Unicode white space as well as ASCII. The marker counts as nothing only when
    // complete and in capitals, however often it is repeated; whatever else remains, even a single
    // full stop, is text.
    const Case cases[] = {
        {"", false},
        {" ", false},
        {" \t\r\n\v\f", false},
        {"\u00A0\u3000\u2028", false}, // no-break, ideographic and line separator spaces
        {"a", true},
        {"  ok  ", true},
        {" \u00E9", true},
        {"\u3000\u4F60\u597D", true},
        {".", true},
        // The recogniser's marker for a stretch without words is no text.
        {"[BLANK_AUDIO]", false},
        {" [BLANK_AUDIO] \n", false},
        {"[BLANK_AUDIO][BLANK_AUDIO]", false},
        {"[BLANK_AUDIO] \u3000[BLANK_AUDIO]", false},
        {"[BLANK_AUDIO] ok", true},
        {"[blank_audio]", true},
        {"[BLANK", true},
        {"[Music]", true},
    };
    std::vector<TranscriptTurn> turns;
    std::vector<std::string> kept;
    for (const auto& c : cases) {
        TranscriptTurn turn{Uuid::random(), "Speaker 1", 0, "00:00", 0, c.text, false};
        EXPECT_EQ(turn.hasText(), c.hasText) << c.text;
        turns.push_back(turn);
        if (c.hasText)
            kept.push_back(c.text);
    }

    // The second transcript gets only the first two cases, "" and " ", so that nothing in it
    // survives.
    std::map<Uuid, std::vector<TranscriptTurn>> transcripts{{kRecordingID, turns}, {kTurnID, {turns[0], turns[1]}}};
    // The count runs over both transcripts: eight of the cases above have no text, and the second
    // transcript adds its two.
    EXPECT_EQ(dropTurnsWithoutText(transcripts), 10u);
    std::vector<std::string> texts;
    for (const auto& turn : transcripts.at(kRecordingID))
        texts.push_back(turn.text);
    EXPECT_EQ(texts, kept) << "the rest keep their order";
    EXPECT_TRUE(transcripts.at(kTurnID).empty()) << "a transcript left empty stays, empty";

    // A transcript holds speech when a turn has text by the same rule.
    const auto turnsOf = [](std::vector<std::string> texts) {
        std::vector<TranscriptTurn> result;
        for (auto& text : texts)
            result.push_back({Uuid::random(), "Speaker 1", 0, "00:00", 0, std::move(text), false});
        return result;
    };
    struct Transcript {
        std::vector<std::string> texts;
        bool usable;
    };
    // One turn with text is enough, even after a marker; a transcript with no turns at all has
    // none.
    const Transcript transcriptCases[] = {
        {{}, false},
        {{"[BLANK_AUDIO]", " [BLANK_AUDIO] ", "\n"}, false},
        {{"[BLANK_AUDIO] [BLANK_AUDIO]"}, false},
        {{"[BLANK_AUDIO]", "Hello"}, true},
    };
    for (const auto& c : transcriptCases)
        EXPECT_EQ(hasUsableText(turnsOf(c.texts)), c.usable) << ::testing::PrintToString(c.texts);
}

TEST(ChatMessage, AbsentCitationsDifferFromAnEmptyList)
{
    const Uuid id = Uuid::random();
    const ChatMessage none{id, ChatMessage::Role::assistant, "Hi", std::nullopt};
    // No value and a present but empty list are different states, and equality must keep them
    // apart.
    const ChatMessage empty{id, ChatMessage::Role::assistant, "Hi", std::vector<ChatMessage::Citation>{}};
    EXPECT_NE(none, empty);
    const ChatMessage::Citation citation{kRecordingID, "Standup", platform::Date{}, "src-1"};
    const ChatMessage cited{id, ChatMessage::Role::assistant, "Hi", std::vector{citation}};
    EXPECT_NE(cited, empty);
    // Only the tag differs, so this fails if a citation's equality looks at the recording, title
    // and date alone.
    auto otherTag = citation;
    otherTag.tag = "src-2";
    EXPECT_NE(cited, (ChatMessage{id, ChatMessage::Role::assistant, "Hi", std::vector{otherTag}}));
}

TEST(ChatMessage, RolesConvertOnlyFromTheirRawValues)
{
    EXPECT_EQ(rawValue(ChatMessage::Role::user), "user");
    EXPECT_EQ(rawValue(ChatMessage::Role::assistant), "assistant");
    EXPECT_EQ(platform::fromRawValue<ChatMessage::Role>("assistant"), ChatMessage::Role::assistant);
    EXPECT_EQ(platform::fromRawValue<ChatMessage::Role>("user"), ChatMessage::Role::user);
    // Unknown text gives nullopt here, where decoding a source from JSON throws.
    for (const char* bad : {"User", "system", ""})
        EXPECT_EQ(platform::fromRawValue<ChatMessage::Role>(bad), std::nullopt) << bad;
}
