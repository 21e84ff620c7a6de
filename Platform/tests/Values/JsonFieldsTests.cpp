/*
 * Checks that one constexpr list of fields can write and read a record in two ways: through a Json
 * tree, and directly to or from text. Sample has a field for each rule under test, and Part is a
 * record nested in it. The tests start from fullSample(), change a field or two and compare the
 * two ways with each other or with expected results, so both must follow the same rules. Date
 * fields also depend on the encoding that a ScopedDateEncoding sets for its scope. The last test
 * covers the integer conversion by itself.
 */
#include "Platform/Values/JsonFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace platform;
using namespace std::chrono;

namespace {

enum class Tone {
    light,
    dark
};

void to_json(Json& json, Tone tone) { json = tone == Tone::light ? "light" : "dark"; }
// Comparing a Json that holds no string with "light" is simply false, so numbers and null also end
// in the JsonError. The match is exact, which is why "Dark" is refused in the tests below.
void from_json(const Json& json, Tone& tone)
{
    if (json == "light")
        tone = Tone::light;
    else if (json == "dark")
        tone = Tone::dark;
    else
        throw JsonError("Not a tone: " + json.dump());
}

struct Part {
    std::string name;
    int64_t count = 0;

    bool operator==(const Part&) const = default;
};

// The order here is the order of the keys in the output.
constexpr JsonFields kPartFields{
    jsonField("name", &Part::name),
    jsonField("count", &Part::count),
};
void to_json(Json& json, const Part& part) { kPartFields.encode(json, part); }
void from_json(const Json& json, Part& part) { kPartFields.decode(json, part); }
// This pair works on text without a tree. Part has both pairs, while Tone has just to_json and
// from_json, so Sample mixes nested types with and without direct text functions.
void appendJson(std::string& out, const Part& part) { kPartFields.append(out, part); }
void readJson(JsonReader& reader, Part& part) { kPartFields.read(reader, part); }

struct Sample {
    std::string title;
    int64_t count = 0;
    int small = 0;
    double ratio = 0;
    bool flag = false;
    std::optional<std::string> note;
    Date when;
    Tone tone = Tone::light;
    Part part;
    std::vector<Part> parts;
    std::vector<std::string> tags;
    std::optional<std::string> path;
    std::vector<int64_t> extras;

    // Comparing whole records lets the round trips notice a lost or changed field without naming
    // it.
    bool operator==(const Sample&) const = default;
};

// This day is also the zero of the default date encoding: the day after it is written as 86400.
const Date kFallbackDate = sys_days{2001y / January / 1};

// A plain field must be present and not null, while a std::optional one may be either and is then
// empty. With whenAbsent, a missing or null key takes the function's result, but a value of the
// wrong type is still refused. The fallbacks are functions because the list is constexpr and
// kFallbackDate is not, so the date is read when needed. "extras" needs whenAbsent beside
// omittedWhenEmpty: without it, a record written with an empty list could not be read back.
constexpr JsonFields kSampleFields{
    jsonField("title", &Sample::title),
    jsonField("count", &Sample::count),
    jsonField("small", &Sample::small),
    jsonField("ratio", &Sample::ratio),
    jsonField("flag", &Sample::flag),
    jsonField("note", &Sample::note),
    jsonField("when", &Sample::when).whenAbsent([] { return kFallbackDate; }),
    jsonField("tone", &Sample::tone),
    jsonField("part", &Sample::part),
    jsonField("parts", &Sample::parts),
    jsonField("tags", &Sample::tags).whenAbsent([] { return std::vector<std::string>{}; }),
    // Stored as "file:" and the path; anything else is refused.
    jsonField("path", &Sample::path)
        .codedWith([](const std::string& path) { return Json("file:" + path); },
            [](const Json& json) {
                const auto text = json.get<std::string>();
                // Searching backwards from position 0 can match at the start alone, so this asks
                // whether the text begins with "file:".
                if (text.rfind("file:", 0) != 0)
                    throw JsonError("Not a file: " + text);
                // Five is the length of "file:", so "file:/tmp/a b" gives "/tmp/a b".
                return text.substr(5);
            }),
    jsonField("extras", &Sample::extras).omittedWhenEmpty().whenAbsent([] { return std::vector<int64_t>{}; }),
};
void to_json(Json& json, const Sample& sample) { kSampleFields.encode(json, sample); }
void from_json(const Json& json, Sample& sample) { kSampleFields.decode(json, sample); }

// The document of `json` read in one pass, as large files are.
Sample readInOnePass(const Json& json)
{
    std::string text = json.dump();
    Sample sample;
    // The callback fills the sample by reference, and a JsonError from a field passes through to
    // the caller.
    JsonReader::readDocument(text, [&](JsonReader& root) { kSampleFields.read(root, sample); });
    return sample;
}

// Each value differs from the member's default, so a field that was skipped in writing or reading
// cannot pass unnoticed.
Sample fullSample()
{
    return Sample{"Q3", -7, 12, 0.25, true, "n", sys_days{2001y / January / 2}, Tone::dark,
        Part{"a", 1}, {Part{"b", 2}, Part{"c", 3}}, {"x"}, "/tmp/a b", {5}};
}

} // namespace

TEST(JsonFields, WritesTheKeysInListOrderAndLeavesOutAbsentOptionals)
{
    const Sample full = fullSample();
    // writeJson escapes the slash, so the path appears with "\/" in the expected text.
    EXPECT_EQ(writeJson(Json(full)),
        R"({"title":"Q3","count":-7,"small":12,"ratio":0.25,"flag":true,"note":"n","when":86400,)"
        R"("tone":"dark","part":{"name":"a","count":1},"parts":[{"name":"b","count":2},{"name":"c","count":3}],)"
        R"("tags":["x"],"path":"file:\/tmp\/a b","extras":[5]})");
    EXPECT_EQ(Json(full).get<Sample>(), full);

    Sample sparse = full;
    sparse.note.reset();
    sparse.path.reset();
    sparse.tags.clear();
    sparse.extras.clear();
    const Json json = sparse;
    EXPECT_FALSE(json.contains("note"));
    EXPECT_FALSE(json.contains("path"));
    EXPECT_FALSE(json.contains("extras")) << "left out when empty";
    EXPECT_EQ(json["tags"], Json::array()) << "a fallback field is still written";
    // The keys left out come back as empty optionals and an empty list, which is what makes
    // leaving them out lossless.
    EXPECT_EQ(json.get<Sample>(), sparse);

    // From here to the end of the test dates are written and read as ISO 8601 text; the checks
    // above rely on the default encoding.
    ScopedDateEncoding iso(DateEncoding::iso8601);
    EXPECT_EQ(Json(full)["when"], "2001-01-02T00:00:00Z");
    EXPECT_EQ(Json(full).get<Sample>(), full);
}

TEST(JsonFields, AppendingWritesWhatWriteJsonWritesOfTheEncodedObject)
{
    struct Case {
        const char* what;
        std::function<void(Sample&)> edit;
    };
    // These values are ones where two writers could easily differ: escapes and control characters,
    // negative zero, the ends of the 64-bit range, and very large or repeating fractions. The date
    // in "fractions" lies 367 days before 2001 plus 1.5 seconds, so it is -31708798.5 in seconds
    // since the reference date.
    const std::vector<Case> cases = {
        {"every field", [](Sample&) {}},
        {"absent and empty fields", [](Sample& s) { s.note.reset(), s.path.reset(), s.tags.clear(), s.extras.clear(); }},
        {"text to escape", [](Sample& s) { s.title = "a/b \"q\" \\ \n\t\r\b\f\x01\x1f\x7f é 😀"; s.tags = {"", "/"}; }},
        {"numbers", [](Sample& s) { s.ratio = -0.0, s.count = INT64_MIN, s.extras = {INT64_MAX, 0}; }},
        {"large and tiny doubles", [](Sample& s) { s.ratio = 1e15; s.parts.clear(); }},
        {"fractions", [](Sample& s) { s.ratio = 1.0 / 3; s.when = sys_days{1999y / December / 31} + milliseconds(1500); }},
        {"huge double", [](Sample& s) { s.ratio = -1.5e300; }},
    };
    for (const auto encoding : {DateEncoding::secondsSinceReferenceDate, DateEncoding::iso8601,
             DateEncoding::secondsSince1970, DateEncoding::millisecondsSince1970}) {
        // Both the appended text and the tree are made within this scope, so they use the same
        // date encoding.
        ScopedDateEncoding dates(encoding);
        for (const auto& c : cases) {
            Sample sample = fullSample();
            c.edit(sample);
            std::string appended;
            kSampleFields.append(appended, sample);
            EXPECT_EQ(appended, writeJson(Json(sample))) << c.what << ", date encoding " << static_cast<int>(encoding);
        }
    }
    // JSON has no number for infinity, so appending must throw rather than write text that no
    // parser accepts.
    Sample infinite = fullSample();
    infinite.ratio = INFINITY;
    std::string out;
    EXPECT_THROW(kSampleFields.append(out, infinite), JsonError);
}

TEST(JsonFields, ReadsRequiredOptionalAbsentNullUnknownAndMistypedKeys)
{
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        // Empty when the document must be refused; else what must hold of the result.
        std::function<bool(const Sample&)> accepted;
        // The key that the error must name in quotes; it is read just for the cases that are
        // refused.
        const char* namedKey = nullptr;
    };
    // For a nested record the error must name the inner key: a "part" without its count reports
    // "count". For a bad list element it must name the list, as in "parts". A whole number may be
    // written as 3.0, but 2147483648 is one more than a 32-bit int holds and is refused for
    // "small".
    const Case cases[] = {
        {"unchanged", [](Json&) {}, [](const Sample& s) { return s == fullSample(); }},
        {"an unknown key", [](Json& j) { j["later"] = {1, 2}; }, [](const Sample& s) { return s == fullSample(); }},
        {"no optional", [](Json& j) { j.erase("note"); }, [](const Sample& s) { return !s.note; }},
        {"a null optional", [](Json& j) { j["note"] = nullptr; }, [](const Sample& s) { return !s.note; }},
        {"no coded optional", [](Json& j) { j.erase("path"); }, [](const Sample& s) { return !s.path; }},
        {"no fallback list", [](Json& j) { j.erase("tags"); }, [](const Sample& s) { return s.tags.empty(); }},
        {"a null fallback list", [](Json& j) { j["tags"] = nullptr; }, [](const Sample& s) { return s.tags.empty(); }},
        {"no fallback date", [](Json& j) { j.erase("when"); }, [](const Sample& s) { return s.when == kFallbackDate; }},
        {"no list left out when empty", [](Json& j) { j.erase("extras"); },
            [](const Sample& s) { return s.extras.empty(); }},
        {"a whole number with a fraction", [](Json& j) { j["count"] = 3.0; }, [](const Sample& s) { return s.count == 3; }},
        {"an integer for a double", [](Json& j) { j["ratio"] = 2; }, [](const Sample& s) { return s.ratio == 2.0; }},
        {"no required string", [](Json& j) { j.erase("title"); }, {}, "title"},
        {"a null required string", [](Json& j) { j["title"] = nullptr; }, {}, "title"},
        {"no required record", [](Json& j) { j.erase("part"); }, {}, "part"},
        {"no required list", [](Json& j) { j.erase("parts"); }, {}, "parts"},
        {"a number for a string", [](Json& j) { j["title"] = 1; }, {}, "title"},
        {"a string for an integer", [](Json& j) { j["count"] = "1"; }, {}, "count"},
        {"a boolean for an integer", [](Json& j) { j["count"] = true; }, {}, "count"},
        {"a fraction for an integer", [](Json& j) { j["count"] = 1.5; }, {}, "count"},
        {"an integer too large for an int", [](Json& j) { j["small"] = 2147483648; }, {}, "small"},
        {"a boolean for a double", [](Json& j) { j["ratio"] = false; }, {}, "ratio"},
        {"a number for a boolean", [](Json& j) { j["flag"] = 1; }, {}, "flag"},
        {"a number for an optional string", [](Json& j) { j["note"] = 3; }, {}, "note"},
        {"a date in another encoding", [](Json& j) { j["when"] = "2001-01-02T00:00:00Z"; }, {}, "when"},
        {"an unknown raw value", [](Json& j) { j["tone"] = "Dark"; }, {}, "tone"},
        {"a nested record without a key", [](Json& j) { j["part"].erase("count"); }, {}, "count"},
        {"a list element of the wrong type", [](Json& j) { j["parts"].push_back(4); }, {}, "parts"},
        {"an object for a list", [](Json& j) { j["tags"] = Json::object(); }, {}, "tags"},
        {"a value the coding refuses", [](Json& j) { j["path"] = "http://x"; }, {}, "path"},
        {"a number the coding cannot read", [](Json& j) { j["path"] = 4; }, {}, "path"},
        {"a fraction in a list of integers", [](Json& j) { j["extras"] = {1, 2.5}; }, {}, "extras"},
    };
    // The same rules from a tree and in one pass.
    const std::pair<const char*, std::function<Sample(const Json&)>> readers[] = {
        {"from a tree", [](const Json& json) { return json.get<Sample>(); }},
        {"in one pass", readInOnePass},
    };
    for (const auto& [how, read] : readers) {
        for (const auto& c : cases) {
            // The edits change the tree in place, so each case starts from a fresh one.
            Json json = fullSample();
            c.edit(json);
            // An empty std::function converts to false, which sends the case to the refusal check
            // below.
            if (c.accepted) {
                try {
                    EXPECT_TRUE(c.accepted(read(json))) << c.what << ", " << how;
                } catch (const JsonError& e) {
                    // Catching here records which case and which reader failed and lets the
                    // remaining cases run.
                    ADD_FAILURE() << c.what << ", " << how << ": " << e.what();
                }
                continue;
            }
            try {
                read(json);
                ADD_FAILURE() << "read " << c.what << ", " << how;
            } catch (const JsonError& e) {
                // The quotes are part of the search, so a message that merely contains the word,
                // without marking it as the key, does not pass.
                EXPECT_NE(std::string(e.what()).find('"' + std::string(c.namedKey) + '"'), std::string::npos)
                    << c.what << ", " << how << ": " << e.what();
            }
        }
        for (const Json& notAnObject : {Json::array(), Json("x"), Json(nullptr)})
            EXPECT_THROW(read(notAnObject), JsonError) << notAnObject.dump() << ", " << how;
    }
}

TEST(JsonIntegers, OnlyWholeNumbersThatFitTheFieldAreRead)
{
    struct Case {
        const char* text;
        std::optional<int64_t> asInt64;
        std::optional<int> asInt;
        std::optional<uint8_t> asByte;
    };
    // The cases are text so that the parser meets each spelling as a file would have it. What
    // counts is the value, not the notation: 3.0 and 1e3 are whole numbers, and 1e3 fits an int
    // but not a byte, which ends at 255.
    const Case cases[] = {
        {"0", 0, 0, 0},
        {"-1", -1, -1, std::nullopt},
        {"255", 255, 255, 255},
        {"256", 256, 256, std::nullopt},
        {"3.0", 3, 3, 3},
        {"1e3", 1000, 1000, std::nullopt},
        {"-0.0", 0, 0, 0},
        {"2147483647", 2147483647, 2147483647, std::nullopt},
        {"2147483648", 2147483648, std::nullopt, std::nullopt},
        {"-2147483649", -2147483649, std::nullopt, std::nullopt},
        {"9223372036854775807", INT64_MAX, std::nullopt, std::nullopt},
        {"-9223372036854775808", INT64_MIN, std::nullopt, std::nullopt},
        // Beyond the 64-bit range: neither wrapped nor rounded into it.
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
        {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt},
        {"-9223372036854775809", std::nullopt, std::nullopt, std::nullopt},
        {"1e19", std::nullopt, std::nullopt, std::nullopt},
        {"-1e300", std::nullopt, std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt, std::nullopt},
        {"-0.5", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"\"1\"", std::nullopt, std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt, std::nullopt},
    };
    // The second argument just carries the target type; its value is not used. An exception other
    // than JsonError is not caught and fails the test.
    const auto read = [](const Json& json, auto type) -> std::optional<decltype(type)> {
        try {
            return integerValue<decltype(type)>(json);
        } catch (const JsonError&) {
            return std::nullopt;
        }
    };
    for (const auto& c : cases) {
        const Json json = parseJson(c.text);
        EXPECT_EQ(read(json, int64_t{}), c.asInt64) << c.text;
        EXPECT_EQ(read(json, int{}), c.asInt) << c.text;
        EXPECT_EQ(read(json, uint8_t{}), c.asByte) << c.text;
    }
    const Json object = parseJson(R"({"count": 18446744073709551615})");
    // This is the largest unsigned 64-bit number; wrapped into an int64_t it would read as -1.
    EXPECT_THROW(requiredValue<int64_t>(object, "count"), JsonError);
    // Optional excuses a missing list, not a bad element in it. 4294967296 is 2 to the power 32,
    // so cutting it down to 32 bits would silently give 0.
    EXPECT_THROW(optionalValue<std::vector<int>>(parseJson(R"({"shape": [1, 4294967296]})"), "shape"), JsonError);
}
