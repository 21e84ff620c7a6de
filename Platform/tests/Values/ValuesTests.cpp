/*
 * Checks the conversions between values and text: identifiers, dates, JSON, Base64 and UTF-8. Many
 * tests send a value out and back, then offer input that must be refused. Refusal takes two forms:
 * the plain text parsers return an empty optional, while reading from or writing to Json throws
 * JsonError. Dates in Json also depend on the encoding in force, which ScopedDateEncoding changes
 * for one block.
 */
#include "Platform/Values/Base64.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Utf8.h"
#include "Platform/Values/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <set>

using namespace platform;
using namespace std::chrono;

TEST(Uuid, RandomIsVersion4UpperCaseAndRoundTrips)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid id = Uuid::random();
        const std::string text = id.toString();
        ASSERT_EQ(text.size(), 36u);
        // In the 8-4-4-4-12 layout, index 14 is the version digit. Index 19 starts the fourth
        // group, where the top two bits are fixed at 10, which leaves 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        EXPECT_EQ(Uuid::fromString(text), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, ParsesEitherCaseAndRejectsMalformedText)
{
    const auto lower = Uuid::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->toString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // In order: empty, no hyphens, one digit short, a letter that is not hexadecimal, an
    // underscore for a hyphen, and braces around a valid text.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
             "E621E1F8-C36C-495A-93FC-0C247A3E6E5G", "E621E1F8_C36C-495A-93FC-0C247A3E6E5F",
             "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"})
        EXPECT_FALSE(Uuid::fromString(bad)) << bad;

    // In Json a Uuid is its upper-case text. Reading a malformed one throws, where fromString
    // would return an empty optional.
    Json json = *lower;
    EXPECT_EQ(json, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(json.get<Uuid>(), *lower);
    EXPECT_THROW(Json("nope").get<Uuid>(), JsonError);
}

TEST(Date, EachEncodingRoundTripsAndDatesBefore2001AreNegative)
{
    const Date reference = sys_days{2001y / January / 1};
    // One second before the reference date, so it counts as -1 from 2001 and as 978307200 - 1 from
    // 1970.
    const Date before = sys_days{2000y / December / 31} + 23h + 59min + 59s;
    const Date later = sys_days{2024y / March / 5} + 14h + 7min + 9s + 250ms;

    EXPECT_EQ(encodeDate(reference, DateEncoding::secondsSinceReferenceDate), 0.0);
    EXPECT_EQ(encodeDate(before, DateEncoding::secondsSinceReferenceDate), -1.0);
    // The 250 ms of `later` are dropped from the text.
    EXPECT_EQ(encodeDate(later, DateEncoding::iso8601), "2024-03-05T14:07:09Z");
    EXPECT_EQ(encodeDate(before, DateEncoding::secondsSince1970), 978307199.0);

    for (auto encoding : {DateEncoding::secondsSinceReferenceDate, DateEncoding::secondsSince1970,
             DateEncoding::millisecondsSince1970}) {
        for (Date date : {reference, before, later}) {
            const Date back = decodeDate(encodeDate(date, encoding), encoding);
            // A tolerance is needed because the counts pass through a double, whose neighbouring
            // values near 1.7e9 seconds lie about 2.4e-7 apart.
            EXPECT_LT(std::abs(duration<double>(back - date).count()), 1e-6);
        }
    }
    // ISO 8601 keeps whole seconds.
    EXPECT_EQ(decodeDate(encodeDate(later, DateEncoding::iso8601), DateEncoding::iso8601), floor<seconds>(later));
}

TEST(Date, ACountReadAndWrittenAgainIsTheSameNumber)
{
    // {encoding, count read, count written back}: the same number down to a
    // nanosecond; finer steps, which only counts within about 100 days of the
    // epoch can hold, come back at the nearest nanosecond.
    struct Case {
        DateEncoding encoding;
        double read;
        double written;
    };
    const auto since2001 = DateEncoding::secondsSinceReferenceDate;
    // All rows but two expect their own count back. The exceptions are less than half a nanosecond
    // from the nearest one: 1e-10 becomes 0, and 1.0000000004 becomes 1. The row with
    // -10000000000.5 reaches about 317 years before 2001, to 1684, still inside what a Date can
    // hold.
    const Case cases[] = {
        {since2001, 0.1, 0.1},
        {since2001, 1e-9, 1e-9},
        {since2001, -1e-9, -1e-9},
        {since2001, 0.000001, 0.000001},
        {since2001, -0.1, -0.1},
        {since2001, 86400.5, 86400.5},
        {since2001, 700000000.123456, 700000000.123456},
        {since2001, 700000000.1, 700000000.1},
        {since2001, 731340000.999999, 731340000.999999},
        {since2001, 123456789.98765432, 123456789.98765432},
        {since2001, -978307200.25, -978307200.25},
        {since2001, -3000000000.000001, -3000000000.000001},
        {since2001, 8000000000.000001, 8000000000.000001},
        {since2001, -10000000000.5, -10000000000.5},
        {since2001, 1e-10, 0},
        {since2001, 1.0000000004, 1},
        {DateEncoding::secondsSince1970, 1709647629.123456, 1709647629.123456},
        {DateEncoding::secondsSince1970, -0.1, -0.1},
        {DateEncoding::millisecondsSince1970, 1709647629123.456, 1709647629123.456},
        {DateEncoding::millisecondsSince1970, 0.001, 0.001},
    };
    for (const auto& c : cases) {
        const double written = encodeDate(decodeDate(Json(c.read), c.encoding), c.encoding).get<double>();
        // Seventeen significant digits tell any two doubles apart; with the stream's default of
        // six, both numbers in a failure message could look the same.
        EXPECT_EQ(written, c.written) << std::setprecision(17) << c.read << " came back as " << written;
    }
}

TEST(Date, JsonDatesFollowTheEncodingInForce)
{
    const Date date = sys_days{2001y / January / 2};
    Json plain = Json::object();
    plain["date"] = date;
    // One day after the reference date is 86400 seconds, written without a decimal point.
    EXPECT_EQ(writeJson(plain), "{\"date\":86400}");
    {
        ScopedDateEncoding iso(DateEncoding::iso8601);
        Json json = Json::object();
        // The date becomes JSON at this assignment, so the scope has to cover it, and the read
        // below must run under the same encoding.
        json["date"] = date;
        EXPECT_EQ(writeJson(json), "{\"date\":\"2001-01-02T00:00:00Z\"}");
        EXPECT_EQ(json["date"].get<Date>(), date);
    }
    // The scope has ended and seconds are in force again, so the number stored before it still
    // reads as the same date.
    EXPECT_EQ(plain["date"].get<Date>(), date);
}

TEST(Date, Iso8601ParsingAcceptsOffsetsAndFractionsAndRejectsGarbage)
{
    const Date expected = sys_days{2024y / March / 5} + 14h + 7min + 9s;
    EXPECT_EQ(parseIso8601("2024-03-05T14:07:09Z"), expected);
    // An offset is subtracted: 16:07:09 at +02:00 is 14:07:09Z.
    EXPECT_EQ(parseIso8601("2024-03-05T16:07:09+02:00"), expected);
    EXPECT_EQ(parseIso8601("2024-03-05T14:07:09.5Z"), expected + 500ms);
    // Refused in turn: empty text, no time, no zone, a day that February lacks, trailing
    // characters, a space for the T, and hour 25.
    for (const char* bad : {"", "2024-03-05", "2024-03-05T14:07:09", "2024-02-30T00:00:00Z",
             "2024-03-05T14:07:09Zjunk", "2024-03-05 14:07:09Z", "2024-03-05T25:00:00Z"})
        EXPECT_EQ(parseIso8601(bad), std::nullopt) << bad;
}

TEST(Date, DatesADateCannotHoldAreRefusedNotWrapped)
{
    // About 292 years either side of 1970 fit; beyond, the count would wrap.
    EXPECT_EQ(parseIso8601("2300-01-01T00:00:00Z"), std::nullopt);
    EXPECT_EQ(parseIso8601("1600-01-01T00:00:00Z"), std::nullopt);
    EXPECT_EQ(parseIso8601("2200-01-01T00:00:00Z"), Date(sys_days{2200y / January / 1}));
    // 1e16 is too large in each of these encodings: even as milliseconds it is 1e13 seconds, or
    // 1e22 nanoseconds, while a signed 64-bit count ends near 9.2e18.
    for (const auto encoding :
        {DateEncoding::secondsSinceReferenceDate, DateEncoding::secondsSince1970, DateEncoding::millisecondsSince1970})
        for (const double value : {1e300, -1e300, 1e16})
            EXPECT_THROW(decodeDate(Json(value), encoding), JsonError) << value;
}

TEST(JsonWriter, RefusesNonFiniteNumbersAnywhere)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity()}) {
        // The bad number sits in an array inside a nested object, so a check of the top level
        // alone would miss it. The library's own dump would write null in its place.
        Json json = {{"ok", 1}, {"nested", {{"list", Json::array({1.0, bad})}}}};
        EXPECT_THROW(writeJson(json), JsonError);
    }
}

TEST(JsonWriter, WritesTheLayoutOfThePlatformEncoder)
{
    Json json;
    json["zeta"] = 3.0;
    json["alpha"] = {{"path", "a/b"}, {"ratio", 0.25}, {"empty", Json::array()}};
    json["text"] = "line\n\"quoted\"\t\x01";

    EXPECT_EQ(writeJson(json),
        "{\"zeta\":3,\"alpha\":{\"path\":\"a\\/b\",\"ratio\":0.25,\"empty\":[]},"
        "\"text\":\"line\\n\\\"quoted\\\"\\t\\u0001\"}");
    // Sorting reaches nested objects too, and an empty array stays on one line even in the pretty
    // layout.
    EXPECT_EQ(writeJson(json, {.prettyPrinted = true, .sortedKeys = true, .escapeSlashes = false}),
        "{\n"
        "  \"alpha\" : {\n"
        "    \"empty\" : [],\n"
        "    \"path\" : \"a/b\",\n"
        "    \"ratio\" : 0.25\n"
        "  },\n"
        "  \"text\" : \"line\\n\\\"quoted\\\"\\t\\u0001\",\n"
        "  \"zeta\" : 3\n"
        "}");
    // 3.0 is written as 3 and read back as an integer; the comparison still holds because Json
    // compares numbers by value across their types.
    EXPECT_EQ(parseJson(writeJson(json)), json);
}

TEST(JsonHelpers, AbsentOptionalsWriteNoKeyAndMissingKeysAreNamed)
{
    Json json = Json::object();
    // An empty optional adds no key at all, not a null.
    setOptional(json, "preview", std::optional<std::string>());
    setOptional(json, "count", std::optional<int>(4));
    EXPECT_EQ(writeJson(json), "{\"count\":4}");

    // A key holding null reads the same as a missing one.
    json["nothing"] = nullptr;
    EXPECT_EQ(optionalValue<std::string>(json, "preview"), std::nullopt);
    EXPECT_EQ(optionalValue<std::string>(json, "nothing"), std::nullopt);
    EXPECT_EQ(requiredValue<int>(json, "count"), 4);
    // Caught by hand, not with EXPECT_THROW, because the message has to name the missing key.
    try {
        requiredValue<int>(json, "title");
        FAIL();
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("\"title\""), std::string::npos);
    }
    // Absence is forgiven but a wrong type is not: "count" is present and holds a number, so
    // asking for a string throws.
    EXPECT_THROW(optionalValue<std::string>(json, "count"), JsonError);
    EXPECT_THROW(parseJson("{\"a\":"), JsonError);
}

TEST(Base64, EncodesAndDecodesSkippingUnknownCharacters)
{
    using Bytes = std::vector<uint8_t>;
    // Each character carries six bits. "TQ" gives twelve: the first eight are 'M' and the last
    // four are dropped. The final T of "TWFuT" leaves six bits, too few for a byte, so the whole
    // text is refused.
    const std::pair<const char*, std::optional<Bytes>> cases[] = {
        {"", Bytes{}},
        {"TWFu", Bytes{'M', 'a', 'n'}},
        {"TW\nF u\r\n", Bytes{'M', 'a', 'n'}},
        {"TWE=", Bytes{'M', 'a'}},
        {"TQ==", Bytes{'M'}},
        {"TQ", Bytes{'M'}}, // unpadded tail
        {"+/8=", Bytes{0xFB, 0xFF}},
        {"TWFuT", std::nullopt}, // one character cannot make a byte
        {"TQ==TWFu", Bytes{'M'}}, // padding ends the data
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(decodeBase64IgnoringUnknown(text), expected) << text;

    // The encoder pads its output to a multiple of four characters, though the decoder also takes
    // an unpadded tail.
    const std::pair<Bytes, std::string> encoded[] = {
        {{}, ""}, {{'M'}, "TQ=="}, {{'M', 'a'}, "TWE="}, {{'M', 'a', 'n'}, "TWFu"}, {{0xFB, 0xFF}, "+/8="}};
    for (const auto& [bytes, text] : encoded) {
        EXPECT_EQ(encodeBase64(bytes), text);
        EXPECT_EQ(decodeBase64IgnoringUnknown(text), bytes);
    }
}

// The count of replacements depends on how far a sequence was well-formed. E2 82 is a valid start
// cut short and gives one. C0 can never start a sequence, and A0 may not follow ED, so in those
// rows every byte gets its own.
TEST(Utf8, ChecksWellFormednessAndReplacesEachIllFormedSequenceOnce)
{
    // One literal is split after \xFF because the b behind it would be read as a further hex digit
    // of the escape.
    const struct {
        const char* bytes;
        bool valid;
        const char* lossy;
    } cases[] = {
        {"", true, ""},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {"a\xFF" "b\xE2\x82", false, "a\uFFFDb\uFFFD"}, // a stray byte, a sequence cut short
        {"\xC0\xAF", false, "\uFFFD\uFFFD"}, // an overlong form
        {"\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xE2\x82x", false, "\uFFFDx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::isValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(platform::decodeLossy(c.bytes), c.lossy) << c.bytes;
        // These rows contain no NUL, so both decoders must give the same text.
        EXPECT_EQ(platform::decodeLossyWithoutNul(c.bytes), c.lossy) << c.bytes;
    }
    // A NUL is well-formed, kept by the one pass and replaced by the other.
    const std::string nuls("\0a\0\xFF\0", 5);
    // The lengths are explicit because a C string would end at the first NUL. Five bytes become
    // seven: FF turns into the three bytes of U+FFFD.
    EXPECT_EQ(platform::decodeLossy(nuls), std::string("\0a\0\uFFFD\0", 7));
    EXPECT_EQ(platform::decodeLossyWithoutNul(nuls), "\uFFFDa\uFFFD\uFFFD\uFFFD");
}

// The program's reader builds what the library's own parser builds (order,
// repeated keys, numbers, nesting) and refuses what it refuses, also for an
// object too large to search member by member.
TEST(JsonReader, ReadsEveryDocumentAsTheLibrarysParserDoes)
{
    std::string vocabulary = "{";
    // 7919 shares no factor with 3000, so the products modulo 3000 yield each name from w0 to
    // w2999 exactly once, in scattered order: w0, w1919, w838 and so on.
    for (int i = 0; i < 3000; ++i)
        vocabulary += (i ? "," : "") + std::string("\"w") + std::to_string((i * 7919) % 3000) + "\":" + std::to_string(i);
    // w17 comes a second time, so the reader has to find it among 3000 existing members and treat
    // the repeat as the library does.
    vocabulary += ",\"w17\":\"again\",\"nested\":{\"a\":[1,{\"b\":null}],\"a\":2}}";
    const std::vector<std::string> documents{
        "null", "true", "-0", "18446744073709551615", "-9223372036854775808", "1.5e300", "\"\\u00e9\\ud83d\\ude00\"",
        "[]", "{}", "[[[]],{},[{\"x\":[1,2,{\"y\":[]}]}]]", R"({"b":1,"a":2,"b":3})", R"({"k":{"k":{"k":[true,false]}},"z":0})",
        vocabulary};
    for (const auto& text : documents) {
        // Cut to 60 characters, because the vocabulary text would flood the failure output.
        SCOPED_TRACE(text.substr(0, 60));
        const Json read = parseJson(text);
        const Json expected = Json::parse(text);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(read.dump(), expected.dump()) << "the same order";
    }
    for (const std::string text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "1 2", "{\"a\":1}}", "\"\\x\""}) {
        SCOPED_TRACE(text);
        // Both must refuse, each with its own exception type: callers of parseJson see JsonError,
        // not the library's exception.
        EXPECT_THROW(parseJson(text), JsonError);
        EXPECT_THROW((void)Json::parse(text), Json::exception);
    }
}
