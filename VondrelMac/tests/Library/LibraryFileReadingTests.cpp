#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Json.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/tests/Library/RandomLibrary.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <variant>

using namespace vondrel;
using platform::Json;
using vondrel::testsupport::RandomLibrary;
namespace fs = std::filesystem;

namespace {

// A reading: the library, or the error's text.
using Reading = std::variant<LibraryContents, std::string>;

Reading throughTree(const std::string& document, const fs::path& folder)
{
    try {
        return LibraryFile::decodeThroughTree(document, folder);
    } catch (const LibraryFileError& error) {
        return std::string(error.what());
    }
}

Reading decoded(const std::string& document, const fs::path& folder)
{
    try {
        return LibraryFile::decode(document, folder);
    } catch (const LibraryFileError& error) {
        return std::string(error.what());
    }
}

std::optional<LibraryContents> inOnePass(std::string document, const fs::path& folder)
{
    return LibraryFile::decodeInOnePass(document, folder);
}

// A recording without a date reads as the time of reading, which differs
// between two readings by the time between them.
Reading withDatesOf(const Reading& reference, Reading reading)
{
    const auto* expected = std::get_if<LibraryContents>(&reference);
    auto* library = std::get_if<LibraryContents>(&reading);
    if (!expected || !library || expected->recordings.size() != library->recordings.size())
        return reading;
    for (size_t i = 0; i < library->recordings.size(); ++i) {
        auto& date = library->recordings[i].date;
        const auto apart = date - expected->recordings[i].date;
        if (apart < std::chrono::seconds(10) && apart > -std::chrono::seconds(10))
            date = expected->recordings[i].date;
    }
    return reading;
}

// The one-pass reader accepts only what the tree accepts, to the same
// library, and decode reads as the tree does, to the same error text.
// Returns whether one pass accepted the document.
bool expectAgreement(const std::string& document, const fs::path& folder)
{
    const Reading tree = throughTree(document, folder);
    EXPECT_EQ(withDatesOf(tree, decoded(document, folder)), tree) << document;
    const auto onePass = inOnePass(document, folder);
    if (onePass) {
        EXPECT_EQ(withDatesOf(tree, Reading(*onePass)), tree) << "accepted in one pass: " << document;
    }
    return onePass.has_value();
}

// The same values written otherwise: every object's keys in reverse order,
// all text outside ASCII as \u escapes (surrogate pairs beyond the BMP), and
// indented.
std::string rewritten(const std::string& document)
{
    const auto reversed = [](const auto& self, const Json& json) -> Json {
        if (json.is_array()) {
            Json array = Json::array();
            for (const auto& element : json)
                array.push_back(self(self, element));
            return array;
        }
        if (!json.is_object())
            return json;
        Json object = Json::object();
        std::vector<std::pair<std::string, const Json*>> members;
        for (auto it = json.begin(); it != json.end(); ++it)
            members.emplace_back(it.key(), &it.value());
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            object[it->first] = self(self, *it->second);
        return object;
    };
    return reversed(reversed, Json::parse(document)).dump(2, ' ', true);
}

const std::string kMinimalLibrary = R"({"recordings":[],"recordingURLs":{},"notes":{},"transcripts":{},"speakerNames":{}})";
const std::string kRecordingKey = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// The minimal document with `members` added at its end.
std::string minimalWith(const std::string& members)
{
    return kMinimalLibrary.substr(0, kMinimalLibrary.size() - 1) + "," + members + "}";
}

std::string withNotes(const std::string& notes) { return minimalWith(R"("notes":{")" + kRecordingKey + R"(":)" + notes + "}"); }

// `more` members follow the transcripts.
std::string withTurn(const std::string& field, const std::string& value, const std::string& more = "")
{
    const std::string turn = R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","speakerLabel":"S","speakerLocalID":0,)"
                             R"("timestamp":"00:00","startSec":0,"text":"Hi","isLive":false,")"
        + field + R"(":)" + value + "}";
    return minimalWith(R"("transcripts":{")" + kRecordingKey + R"(":[)" + turn + "]}" + more);
}

// The bits of a turn's start and of a speaker's confidence, so that -0 is
// told from 0; nothing when the library is refused.
using NumberBits = std::optional<std::pair<uint64_t, uint64_t>>;

template <typename Read>
NumberBits numbersRead(Read read)
{
    try {
        const LibraryContents library = read();
        const platform::Uuid recording = *platform::Uuid::fromString(kRecordingKey);
        return std::pair(std::bit_cast<uint64_t>(library.transcripts.at(recording).at(0).startSec),
            std::bit_cast<uint64_t>(library.speakerConfidence->at(recording).at(0)));
    } catch (const LibraryFileError&) {
        return std::nullopt;
    }
}

} // namespace

TEST(LibraryFileReading, OnePassReadsRandomLibrariesAsTheTreeDoesHoweverTheyAreWritten)
{
    platform::testsupport::TemporaryFolder folder;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        RandomLibrary random(seed, folder.path());
        const std::string document = LibraryFile::encode(random.library(), folder.path());
        for (const std::string& written : {document, rewritten(document)}) {
            const auto onePass = inOnePass(written, folder.path());
            ASSERT_TRUE(onePass) << "seed " << seed << ": " << written;
            EXPECT_EQ(Reading(*onePass), throughTree(written, folder.path())) << "seed " << seed;
        }
    }
}

TEST(LibraryFileReading, OnePassTakesEveryFormOfValidJsonTheLibraryMayHold)
{
    platform::testsupport::TemporaryFolder folder;
    const std::string documents[] = {
        kMinimalLibrary,
        " \n{ \"recordings\" : [ ] ,\t\"recordingURLs\":{ }, \"notes\":{},\"transcripts\":{},\"speakerNames\":{} }\r\n",
        R"({"rec\u006frdings":[],"recordingURLs":{},"notes":{},"transcripts":{},"speakerNames":{}})",
        minimalWith(R"("later":{"a":[1,2.5,-0,1e-3,true,false,null,"s\n\u00e9\ud83d\ude00",{}],"b":{"c":[]}})"),
        minimalWith(R"("recipes":null,"folders":null,"personalDictionary":null)"),
        withNotes(R"({"typed":"a","typed":"b\/c\\d\"e\u0000f"})"),
        withNotes(R"({"typed":"a","enhanced":"x","enhanced":null,"enhancedOriginal":"\ud83d\ude00 \u65e5"})"),
        withTurn("speakerLocalID", "2.0"),
        withTurn("speakerLocalID", "-0"),
        withTurn("startSec", "-0.0"),
        withTurn("startSec", "1E3"),
        withTurn("isLive", "true"),
        minimalWith(R"("speakerNames":{")" + kRecordingKey + R"(":{"+1":"a","007":"b","x":"dropped","-9223372036854775808":"c"}})"),
        minimalWith(R"("recordingURLs":{"nope":"a.wav",")" + kRecordingKey + R"(":"..\/up.wav"})"),
        minimalWith(R"("recordings":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"t","source":"upload",)"
                    R"("relativeTime":"r","durationLabel":"d","date":-978307200.25,"preview":null}])"),
    };
    for (const auto& document : documents) {
        EXPECT_TRUE(expectAgreement(document, folder.path())) << "refused in one pass: " << document;
    }
}

TEST(LibraryFileReading, WhatOnePassRefusesTheTreeReadsOrExplains)
{
    platform::testsupport::TemporaryFolder folder;
    const std::string documents[] = {
        // Not JSON, or more than one value.
        kMinimalLibrary + " x",
        kMinimalLibrary + "}",
        kMinimalLibrary + ",",
        "",
        "[]",
        "null",
        "{",
        kMinimalLibrary.substr(1),
        minimalWith(R"("later":tru)"),
        minimalWith(R"("later":nul)"),
        minimalWith(R"("later":[1,])"),
        minimalWith(R"("later":01)"),
        minimalWith(R"("later":1.)"),
        minimalWith(R"("later":"\q")"),
        minimalWith(R"("later":{"a" 1})"),
        minimalWith(R"("later":{"a":1 "b":2})"),
        minimalWith("\"later\":\"\xff\""),
        minimalWith("\"later\":\"a\x01"
                    "b\""),
        minimalWith("\"lat\x01\":1"),
        minimalWith(R"("later":"\u12g4")"),
        minimalWith(R"("later":"\ud800")"),
        minimalWith(R"("later":"\udc00")"),
        minimalWith(R"("later":"\ud800\u0041")"),
        minimalWith(R"("la\ud800ter":1)"),
        // Valid JSON the library refuses.
        withNotes(R"({"typed":"a","typed":null})"),
        withNotes(R"({"enhanced":"a"})"),
        withNotes(R"({"typed":5})"),
        withTurn("isLive", "0"),
        withTurn("speakerLocalID", "0.5"),
        withTurn("speakerLocalID", "9223372036854775808"),
        withTurn("startSec", "\"1\""),
        withTurn("id", "\"nope\""),
        minimalWith(R"("recordings":[{"id":")" + kRecordingKey
            + R"(","title":"t","source":"phone","relativeTime":"r","durationLabel":"d"}])"),
        minimalWith(R"("recordings":{})"),
        minimalWith(R"("learnedSpeakers":[{"name":"a","recordingCount":1}])"),
        // Valid JSON the tree reads and one pass may leave to it.
        withTurn("startSec", "1e400"),
        withTurn("startSec", "123456789012345678901234567890"),
        "\xef\xbb\xbf" + kMinimalLibrary,
        withNotes(R"({"typed":5,"typed":"later"})"),
        minimalWith(R"("notes":{"0f8fad5b-d9cb-469f-a165-70867728950e":{"typed":"a"},")" + kRecordingKey
            + R"(":{"typed":"b"},"0f8fad5b-d9cb-469f-a165-70867728950e":{"typed":"c"}})"),
        minimalWith(R"("speakerNames":{")" + kRecordingKey + R"(":{"7":"a","007":"b","7":"c"}})"),
    };
    for (const auto& document : documents)
        expectAgreement(document, folder.path());
}

TEST(LibraryFileReading, DamagedDocumentsReadTheSameInOnePassAndThroughTheTree)
{
    platform::testsupport::TemporaryFolder folder;
    const std::string damage[] = {"{", "}", "[", "]", ",", ":", "\"", "\\", "n", "t", "0", "-", ".", "e", " ", "/",
        "u", "\\u", "null", std::string(1, '\x01'), "\xff", "\xc3"};
    std::mt19937 random(11);
    int accepted = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        RandomLibrary library(seed, folder.path());
        const std::string document = LibraryFile::encode(library.library(), folder.path());
        for (int round = 0; round < 40; ++round) {
            std::string damaged = document;
            for (int changes = 1 + static_cast<int>(random() % 3); changes > 0; --changes) {
                const size_t at = random() % (damaged.size() + 1);
                const std::string& piece = damage[random() % std::size(damage)];
                switch (random() % 3) {
                case 0: damaged.insert(at, piece); break;
                case 1: damaged.erase(at, 1 + random() % 4); break;
                default: damaged.replace(at, 1, piece);
                }
            }
            accepted += expectAgreement(damaged, folder.path());
        }
    }
    // Damage inside text leaves valid libraries, which one pass must take.
    EXPECT_GT(accepted, 0);
}

TEST(LibraryFileReading, NumbersWithLongMantissasLoadAsTheTreeReadsThem)
{
    platform::testsupport::TemporaryFolder folder;
    struct Row {
        const char* written;
        // Nothing: the file is refused as damaged.
        std::optional<double> read;
    };
    const Row rows[] = {
        {"34.32720708847049054", 34.32720708847049054},
        {"-34.32720708847049054", -34.32720708847049054},
        {"0.34327207088470490540e2", 34.32720708847049054},
        {"0.91234567890123456789", 0.91234567890123456789},
        {"3.141592653589793238462643383279", 3.141592653589793238462643383279},
        {"1234567890123456789012.5", 1234567890123456789012.5},
        {"100000000000000000000000000000000000000000000000001e-50", 1.0},
        {"1.0000000000000000000000e308", 1e308},
        {"1.0000000000000000000000e-320", 1e-320},
        {"2.4703282292062327208828439643411068618252990130716238221279284125033775364e-324", 5e-324},
        {"-1.0000000000000000000000e-400", -0.0},
        {"1.0000000000000000000000e309", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.written);
        const std::string document
            = withTurn("startSec", row.written, R"(,"speakerConfidence":{")" + kRecordingKey + R"(":{"0":)" + row.written + "}}");
        platform::writeFileAtomically(LibraryFile::location(folder.path()), document);
        const NumberBits expected = row.read ? NumberBits(std::pair(std::bit_cast<uint64_t>(*row.read),
                                                   std::bit_cast<uint64_t>(*row.read)))
                                             : std::nullopt;
        EXPECT_EQ(numbersRead([&] { return *LibraryFile::read(folder.path()); }), expected) << "as the library loads";
        EXPECT_EQ(numbersRead([&] { return LibraryFile::decodeThroughTree(document, folder.path()); }), expected)
            << "through the tree";
    }
}
