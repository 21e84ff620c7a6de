/*
 * Pins down the JSON document that holds a library and the rules for turning it back into a
 * LibraryContents. Most checks run on strings through encode and decode, where the folder argument
 * serves only to shorten and resolve audio paths; the rest go through write, read and setAside in
 * a temporary folder. Decoding has two levels of strictness: an unparsable map key or an escaping
 * audio path costs just its own entry, while a missing required key or a value of the wrong type
 * rejects the whole document.
 */
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Json.h"
#include "VondrelMac/Library/LibraryFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vondrel;
using platform::Json;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// Spelled in upper case, as the encoder writes them, so tests can look the same ids up in the JSON
// by literal. The parse results are dereferenced unchecked, so the literals must stay valid UUIDs.
const Uuid kRecording = *Uuid::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E");
const Uuid kOther = *Uuid::fromString("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
const Uuid kFolder = *Uuid::fromString("16FD2706-8BAF-433B-82EB-8C7FADA847DA");

// Stored dates count from 2001-01-01T00:00:00Z, so at(0) is that instant and at(-978307200) is
// 1970-01-01T00:00:00Z.
platform::Date at(double secondsSince2001)
{
    return platform::dateFromSecondsSinceReferenceDate(secondsSince2001);
}

// A library with one of every stored kind.
LibraryContents fullLibrary(const fs::path& folder)
{
    LibraryContents library;
    // The two recordings differ on purpose: one has a preview and initials, the other has neither
    // and carries a date before 2001, so its stored number is negative.
    library.recordings = {
        {kRecording, "Weekly sync", RecordingSource::iosMic, "9:05 AM", "1m 0s", "Meeting with Ann", {"A", "B"}, at(0)},
        {kOther, "Imported", RecordingSource::upload, "10:00 AM", "5s", std::nullopt, {}, at(-978307200)},
    };
    // One file lies inside the folder and is stored relative; the other lies outside and is stored
    // whole.
    library.recordingURLs = {{kRecording, folder / "a.wav"}, {kOther, "/elsewhere/b.wav"}};
    library.notes = {{kRecording, {"typed", std::string("enhanced"), std::string("original")}}, {kOther, {"", {}, {}}}};
    // The turn id is random, so two calls of this function give unequal libraries. A test that
    // compares must keep one result and reuse it.
    library.transcripts = {{kRecording, {{Uuid::random(), "Speaker 1", 0, "00:01", 1.25, "Hello", false}}}};
    // A negative and a two-digit id show that speaker ids survive being turned into text, since
    // JSON object keys are strings.
    library.speakerNames = {{kRecording, {{0, "Ann"}, {-2, "Bo"}, {12, "Cy"}}}};
    library.personalDictionary = PersonalDictionary{{"Dana", "Acme"}};
    library.learnedSpeakers = std::vector<LearnedSpeaker>{{"Ann", 3, at(86400.5)}};
    library.recipes = std::vector<Recipe>{{kFolder, "Mine", "star", "Do it", "General", false, at(10)}};
    library.speakerConfidence = std::map<Uuid, SpeakerMap<double>>{{kRecording, {{0, 0.75}, {12, 1.0}}}};
    library.folders = std::vector<RecordingFolder>{{kFolder, "Clients", "folder.fill", "mint", at(5)}};
    library.folderAssignments = std::map<Uuid, Uuid>{{kRecording, kFolder}};
    // The second import has no recording id, so its key is left out of the document, and its path
    // has a space that must come through unchanged.
    library.queuedImports = std::vector<QueuedImport>{{"/chosen/b.wav", kOther}, {"/chosen/c d.wav", std::nullopt}};
    return library;
}

// The smallest document decode accepts: the five required keys, all empty. Tests add the one key
// they are about, so a failure points at that key.
Json requiredKeysOnly()
{
    return Json::parse(R"({"recordings":[],"recordingURLs":{},"notes":{},"transcripts":{},"speakerNames":{}})");
}

} // namespace

TEST(LibraryFile, EveryStoredKindRoundTripsThroughTheFile)
{
    platform::testsupport::TemporaryFolder folder;
    const auto library = fullLibrary(folder.path());
    // Writing and reading use the same folder, so a.wav is shortened on the way out and resolved
    // to the same full path on the way in. Equality therefore covers the path handling too.
    LibraryFile::write(folder.path(), library);
    EXPECT_EQ(LibraryFile::read(folder.path()), library);
}

TEST(LibraryFile, DocumentIsCompactWithTopLevelKeysInOrderAndDatesAsSecondsSince2001)
{
    platform::testsupport::TemporaryFolder folder;
    const std::string document = LibraryFile::encode(fullLibrary(folder.path()), folder.path());
    EXPECT_EQ(document.find('\n'), std::string::npos);
    // The key comparison needs Json to iterate in document order. If it sorted its keys,
    // folderAssignments would come first and the check would say nothing about the encoder.
    const Json json = Json::parse(document);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"recordings", "recordingURLs", "notes", "transcripts", "speakerNames", "personalDictionary", "learnedSpeakers", "recipes", "speakerConfidence", "folders", "folderAssignments", "queuedImports"}));
    // This compares a fresh dump of the parsed value, which has plain slashes. The encoder's own
    // escaped slashes can only be seen in the raw document, which the last check searches.
    EXPECT_EQ(json["queuedImports"].dump(), R"([{"sourceURL":"/chosen/b.wav","recordingID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"},{"sourceURL":"/chosen/c d.wav"}])");
    EXPECT_EQ(json["recordings"][0]["date"], 0);
    EXPECT_EQ(json["recordings"][1]["date"], -978307200);
    EXPECT_EQ(json["learnedSpeakers"][0]["lastSeen"], 86400.5);
    // A missing optional field is left out altogether rather than written as null.
    EXPECT_FALSE(json["recordings"][1].contains("preview"));
    EXPECT_TRUE(json["recordingURLs"].contains("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(json["speakerNames"]["0F8FAD5B-D9CB-469F-A165-70867728950E"].dump(), R"({"-2":"Bo","0":"Ann","12":"Cy"})");
    EXPECT_NE(document.find(R"("\/elsewhere\/b.wav")"), std::string::npos) << "slashes are escaped";
}

TEST(LibraryFile, EmptyFoldersAndAssignmentsAreLeftOutButEmptyListsAndMapsAreWritten)
{
    // Every optional part holds a value here, so a key missing from the result was dropped for
    // being empty, not for being absent. Folders, assignments and queued imports that are empty
    // thus read back as absent, and code that loads them must treat the two alike.
    LibraryContents library;
    library.personalDictionary = PersonalDictionary{};
    library.learnedSpeakers = std::vector<LearnedSpeaker>{};
    library.recipes = std::vector<Recipe>{};
    library.speakerConfidence = std::map<Uuid, SpeakerMap<double>>{};
    library.folders = std::vector<RecordingFolder>{};
    library.folderAssignments = std::map<Uuid, Uuid>{};
    library.queuedImports = std::vector<QueuedImport>{};
    EXPECT_EQ(LibraryFile::encode(library, "/r"),
        R"({"recordings":[],"recordingURLs":{},"notes":{},"transcripts":{},"speakerNames":{},)"
        R"("personalDictionary":{"terms":[]},"learnedSpeakers":[],"recipes":[],"speakerConfidence":{}})");
}

TEST(LibraryFile, AudioPathsInsideTheFolderAreStoredRelativeOthersWhole)
{
    // Both spellings of the folder, with and without the closing slash, must give the same result.
    // Rec2 begins with the text of Rec, so a plain prefix test would wrongly shorten its path;
    // whole path components have to match.
    for (const char* folder : {"/Users/u/Rec", "/Users/u/Rec/"}) {
        EXPECT_EQ(LibraryFile::storedPath("/Users/u/Rec/a.wav", folder), "a.wav") << folder;
        EXPECT_EQ(LibraryFile::storedPath("/Users/u/Rec/old/a.wav", folder), "old/a.wav") << folder;
        EXPECT_EQ(LibraryFile::storedPath("/Users/u/Rec2/a.wav", folder), "/Users/u/Rec2/a.wav") << folder;
    }
    EXPECT_EQ(LibraryFile::resolvedPath("a.wav", "/Volumes/X/Rec"), fs::path("/Volumes/X/Rec/a.wav"));
    EXPECT_EQ(LibraryFile::resolvedPath("old/a.wav", "/Volumes/X/Rec"), fs::path("/Volumes/X/Rec/old/a.wav"));
    // An absolute stored path ignores the folder it is resolved against, while a relative one
    // follows the folder to a new volume.
    EXPECT_EQ(LibraryFile::resolvedPath("/tmp/a.wav", "/Volumes/X/Rec"), fs::path("/tmp/a.wav"));
}

TEST(LibraryFile, RelativePathsThatClimbOutOfTheFolderAreRefused)
{
    // The climb is judged on the path as a whole: old/../../a.wav enters old, returns to the
    // folder and then leaves it, although it does not begin with two dots.
    for (const char* stored : {"../a.wav", "old/../../a.wav", "..", ""})
        EXPECT_EQ(LibraryFile::resolvedPath(stored, "/r"), std::nullopt) << stored;

    auto json = requiredKeysOnly();
    // In a whole document a refused path removes that entry alone. The recording with ok.wav still
    // gets /r/ok.wav and decode does not throw.
    json["recordingURLs"] = {{kRecording.toString(), "../../etc/passwd"}, {kOther.toString(), "ok.wav"}};
    const auto library = LibraryFile::decode(json.dump(), "/r");
    EXPECT_EQ(library.recordingURLs, (std::map<Uuid, fs::path>{{kOther, "/r/ok.wav"}}));
}

TEST(LibraryFile, SpeakerIdKeyGrammar)
{
    // A key is at most one sign followed by ASCII digits, within the range of int64_t. Leading
    // zeros are allowed, so 007 gives 7.
    const std::pair<const char*, int64_t> accepted[] = {
        {"0", 0}, {"+1", 1}, {"007", 7}, {"-2", -2}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}};
    for (const auto& [key, id] : accepted)
        EXPECT_EQ(LibraryFile::speakerID(key), id) << key;
    // 9223372036854775808 is one above INT64_MAX and must be refused rather than wrapped to a
    // negative id. The last key is a digit from another script, which a Unicode-aware digit test
    // would let through.
    for (const char* key : {"", " 1", "1 ", "1.0", "x", "99999999999999999999", "9223372036854775808", "+", "-", "+-1", "١"})
        EXPECT_EQ(LibraryFile::speakerID(key), std::nullopt) << key;

    auto json = requiredKeysOnly();
    // Of the nine entries for the first recording, four have keys that parse, to 0, 1, 7 and -2.
    // No two of them give the same id, so the test does not depend on which duplicate would win.
    json["speakerNames"] = {{kRecording.toString(), {{"0", "a"}, {"+1", "b"}, {"007", "c"}, {"-2", "d"}, {"", "x"}, {" 1", "x"}, {"1.0", "x"}, {"x", "x"}, {"99999999999999999999", "x"}}},
        {kOther.toString(), {{"nope", "x"}}}};
    const auto library = LibraryFile::decode(json.dump(), "/r");
    EXPECT_EQ(library.speakerNames.at(kRecording), (SpeakerMap<std::string>{{0, "a"}, {1, "b"}, {7, "c"}, {-2, "d"}}));
    EXPECT_TRUE(library.speakerNames.at(kOther).empty()) << "a recording whose entries all drop keeps an empty map";
}

TEST(LibraryFile, UnparsableMapKeysDropOnlyTheirEntryAndLowerCaseUuidsLoad)
{
    auto json = requiredKeysOnly();
    json["notes"] = {{"not-a-uuid", {{"typed", "x"}}}, {"0f8fad5b-d9cb-469f-a165-70867728950e", {{"typed", "kept"}}}};
    json["recordingURLs"] = {{"nope", "a.wav"}};
    // An assignment needs both of its ids. The first entry has a bad value and the third a bad
    // key, so only kOther to kFolder is left.
    json["folderAssignments"] = {{kRecording.toString(), "bad"}, {kOther.toString(), kFolder.toString()}, {"bad", kFolder.toString()}};
    const auto library = LibraryFile::decode(json.dump(), "/r");
    ASSERT_EQ(library.notes.size(), 1u);
    EXPECT_EQ(library.notes.at(kRecording).typed, "kept");
    EXPECT_TRUE(library.recordingURLs.empty());
    EXPECT_EQ(library.folderAssignments, (std::map<Uuid, Uuid>{{kOther, kFolder}}));
    // The notes were read under a lower-case id, so finding the upper-case one shows that ids are
    // normalised and not echoed.
    EXPECT_NE(LibraryFile::encode(library, "/r").find("0F8FAD5B-D9CB-469F-A165-70867728950E"), std::string::npos)
        << "written back upper-case";
}

TEST(LibraryFile, OptionalKeysAbsentOrNullStayAbsentAndUnknownKeysAreIgnored)
{
    auto json = requiredKeysOnly();
    // Recipes is present but null and the other six optional keys are missing; both forms must
    // come out as an empty optional, not as an empty list.
    json["recipes"] = nullptr;
    json["somethingNew"] = {1, 2};
    const auto library = LibraryFile::decode(json.dump(), "/r");
    EXPECT_FALSE(library.personalDictionary);
    EXPECT_FALSE(library.learnedSpeakers);
    EXPECT_FALSE(library.recipes);
    EXPECT_FALSE(library.speakerConfidence);
    EXPECT_FALSE(library.folders);
    EXPECT_FALSE(library.folderAssignments);
    EXPECT_FALSE(library.queuedImports);
}

TEST(LibraryFile, RecordingWithoutDateOrInitialsLoadsWithDefaults)
{
    auto json = requiredKeysOnly();
    json["recordings"] = Json::parse(
        R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"t","source":"upload","relativeTime":"r","durationLabel":"d"}])");
    // Taken before decoding, because a recording without a date gets a time no earlier than the
    // moment of loading. A default of 1970 or 2001 would fail the comparison.
    const auto before = std::chrono::system_clock::now();
    const auto library = LibraryFile::decode(json.dump(), "/r");
    ASSERT_EQ(library.recordings.size(), 1u);
    EXPECT_GE(library.recordings[0].date, before);
    EXPECT_TRUE(library.recordings[0].speakerInitials.empty());
}

TEST(LibraryFile, AnyMissingRequiredKeyOrWrongTypeFailsTheWholeFile)
{
    platform::testsupport::TemporaryFolder folder;
    const Json good = Json::parse(LibraryFile::encode(fullLibrary(folder.path()), folder.path()));
    // Edits a fresh copy each time, so a document carries one defect and the next starts again
    // from the good one.
    const auto broken = [&](auto edit) {
        Json json = good;
        edit(json);
        return json.dump();
    };
    // Three of these look like entries that could be skipped, yet fail the file. A note under a
    // bad UUID still has its value decoded, so the missing typed text counts even though the key
    // alone would merely drop the entry. A queued import may omit its recordingID, but one that is
    // there must parse. A dictionary object must have its terms.
    const std::string documents[] = {
        "not json",
        "[]",
        good.dump().substr(0, good.dump().size() / 2),
        broken([](Json& j) { j.erase("speakerNames"); }),
        broken([](Json& j) { j.erase("recordings"); }),
        broken([](Json& j) { j["transcripts"].begin()->at(0).erase("isLive"); }),
        broken([](Json& j) { j["transcripts"].begin()->at(0)["speakerLocalID"] = "0"; }),
        broken([](Json& j) { j["recordings"][0]["source"] = "phone"; }),
        broken([](Json& j) { j["recordings"][0]["id"] = "nope"; }),
        broken([](Json& j) { j["recordings"][0]["date"] = "2024-01-01T00:00:00Z"; }),
        broken([](Json& j) { j["recordingURLs"].begin().value() = 5; }),
        broken([](Json& j) { j["speakerConfidence"].begin()->begin().value() = "high"; }),
        broken([](Json& j) { j["notes"]["not-a-uuid"] = {{"enhanced", "no typed"}}; }),
        broken([](Json& j) { j["learnedSpeakers"][0].erase("lastSeen"); }),
        broken([](Json& j) { j["folders"][0].erase("color"); }),
        broken([](Json& j) { j["queuedImports"][0].erase("sourceURL"); }),
        broken([](Json& j) { j["queuedImports"][1]["recordingID"] = "nope"; }),
        broken([](Json& j) { j["personalDictionary"] = Json::object(); }),
    };
    for (const auto& document : documents)
        EXPECT_THROW(LibraryFile::decode(document, folder.path()), LibraryFileError) << document.substr(0, 120);
}

TEST(LibraryFile, AnIntegerTheFieldCannotHoldFailsTheWholeFile)
{
    // The number is pasted in as raw text, not built through Json, so literals beyond 64 bits
    // reach the parser exactly as written.
    const auto document = [](const std::string& speaker) {
        return R"({"recordings":[],"recordingURLs":{},"notes":{},"speakerNames":{},"transcripts":{)"
               R"("0F8FAD5B-D9CB-469F-A165-70867728950E":[{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7",)"
               R"("speakerLabel":"Speaker 1","speakerLocalID":)"
            + speaker + R"(,"timestamp":"00:00","startSec":0,"text":"Hi","isLive":false}]}})";
    };
    // 2.0 is accepted because its value is whole; the spelling with a decimal point does not
    // matter.
    const std::pair<const char*, int64_t> accepted[] = {
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}, {"2.0", 2}};
    for (const auto& [text, id] : accepted)
        EXPECT_EQ(LibraryFile::decode(document(text), "/r").transcripts.at(kRecording).at(0).speakerLocalID, id) << text;
    // 18446744073709551615 fits an unsigned 64-bit integer, and a careless cast to signed would
    // turn it into -1. The next two lie one step outside the signed range on either side, and 0.5
    // would lose its fraction.
    for (const char* text : {"18446744073709551615", "9223372036854775808", "-9223372036854775809", "1e19", "0.5"})
        EXPECT_THROW(LibraryFile::decode(document(text), "/r"), LibraryFileError) << text;
}

TEST(LibraryFile, FractionalDatesAreWrittenBackAsTheyWereRead)
{
    // The final comparison is byte for byte, so the fields stand in the encoder's order and
    // speakerInitials is present though empty.
    const auto entry = [](const char* date) {
        return std::string(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"t","source":"upload",)")
            + R"("relativeTime":"r","durationLabel":"d","speakerInitials":[],"date":)" + date + "}";
    };
    std::string recordings;
    // The values span tiny, negative and large numbers. 1e-09 would be lost if dates were held in
    // whole microseconds, and the exponents are spelled the way the encoder writes them.
    for (const char* date : {"0.1", "1e-09", "-1e-06", "700000000.123456", "-978307200.25"}) {
        if (!recordings.empty())
            recordings += ',';
        recordings += entry(date);
    }
    // All five recordings share one id and all must come back, so the list is not reduced to
    // unique ids on the way through.
    const std::string document = R"({"recordings":[)" + recordings
        + R"(],"recordingURLs":{},"notes":{},"transcripts":{},"speakerNames":{},)"
          R"("learnedSpeakers":[{"name":"Ann","recordingCount":1,"lastSeen":731340000.999999}]})";
    EXPECT_EQ(LibraryFile::encode(LibraryFile::decode(document, "/r"), "/r"), document);
}

TEST(LibraryFile, NonFiniteNumbersCannotBeWritten)
{
    platform::testsupport::TemporaryFolder folder;
    LibraryContents library;
    library.speakerConfidence = std::map<Uuid, SpeakerMap<double>>{{kRecording, {{0, std::nan("")}}}};
    // JSON has no spelling for NaN, so encoding throws, and with JsonError rather than the
    // LibraryFileError used for bad input. The next check shows that the failure leaves no file
    // behind.
    EXPECT_THROW(LibraryFile::write(folder.path(), library), platform::JsonError);
    EXPECT_FALSE(fs::exists(LibraryFile::location(folder.path())));
}

TEST(LibraryFile, MissingFileReadsAsNothingAndSetAsideKeepsTheUnreadableFile)
{
    platform::testsupport::TemporaryFolder folder;
    // No file gives an empty result while a broken one throws, so a caller can tell a new folder
    // from one whose data must be preserved.
    EXPECT_EQ(LibraryFile::read(folder.path()), std::nullopt);

    platform::writeFileAtomically(LibraryFile::location(folder.path()), "{broken");
    EXPECT_THROW(LibraryFile::read(folder.path()), LibraryFileError);
    const auto now = platform::dateFromSecondsSince1970(1709647629); // 2024-03-05T14:07:09Z
    const auto kept = LibraryFile::setAside(folder.path(), now);
    // The suffix is the UTC time with hyphens in place of colons, so 14:07:09 becomes 14-07-09.
    EXPECT_EQ(kept.filename(), "vondrel-data.json.unreadable-2024-03-05T14-07-09Z");
    EXPECT_EQ(platform::readFile(kept), "{broken");
    EXPECT_FALSE(fs::exists(LibraryFile::location(folder.path())));

    platform::writeFileAtomically(LibraryFile::location(folder.path()), "{again");
    // The same instant would give the same name, so the second file gets -2 and the first one kept
    // is not replaced.
    EXPECT_EQ(LibraryFile::setAside(folder.path(), now).filename(), "vondrel-data.json.unreadable-2024-03-05T14-07-09Z-2");
}

TEST(LibraryFile, OnlyFilesInsideTheRecordingsFolderCountAsInside)
{
    platform::testsupport::TemporaryFolder root;
    const auto recordings = root / "Rec";
    // Only the directories and the link are created. The audio files named below do not exist, so
    // the answer must not depend on the file being there.
    fs::create_directories(recordings / "old");
    fs::create_directories(root / "Rec2");
    // A path through this link reads as inside the folder but leads to Rec2, so links have to be
    // resolved before comparing.
    fs::create_symlink(root / "Rec2", recordings / "link");
    EXPECT_TRUE(LibraryFile::liesInside(recordings / "a.wav", recordings));
    EXPECT_TRUE(LibraryFile::liesInside(recordings / "old" / "a.wav", recordings));
    EXPECT_FALSE(LibraryFile::liesInside(recordings / ".." / "Rec2" / "a.wav", recordings));
    EXPECT_FALSE(LibraryFile::liesInside(root / "Rec2" / "a.wav", recordings)) << "a sibling sharing the name's start";
    EXPECT_FALSE(LibraryFile::liesInside(recordings / "link" / "a.wav", recordings)) << "a link out of the folder";
    // The folder does not count as lying inside itself.
    EXPECT_FALSE(LibraryFile::liesInside(recordings, recordings));
    EXPECT_FALSE(LibraryFile::liesInside("/etc/passwd", recordings));
}
