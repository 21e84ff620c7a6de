/*
 * Feeds the same JSON texts to two readers, the one-pass JsonReader and parseJson, and expects the
 * same verdict from both. The two helpers turn a JsonError into an empty optional, so a refusal
 * can be tested like a value, while another kind of exception escapes and fails the test.
 */
#include "Platform/Values/JsonReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform;

namespace {

// The root read in one pass as a tree; nothing when refused.
std::optional<Json> treeInOnePass(std::string text)
{
    try {
        Json tree;
        // The tree is built inside the callback but handed out only once readDocument has
        // returned, so an error found behind the root value, as in "[1] [2]", still discards it.
        JsonReader::readDocument(text, [&](JsonReader& root) { tree = root.tree(); });
        return tree;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::optional<Json> parsed(const std::string& text)
{
    try {
        return parseJson(text);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

} // namespace

TEST(JsonReader, ReadsWhatTheTreeParserReadsToTheSameValues)
{
    const std::string documents[] = {
        "[]",
        "{}",
        " [ 1 , -1 , 0 , -0 , 2.5 , -0.0 , 1e3 , 1E-3 , 9223372036854775807 , 9223372036854775808 ] ",
        "[18446744073709551615, -9223372036854775808, 0.1, 1e-400, 5e-324, 1.7976931348623157e308]",
        "[34.32720708847049054, -0.91234567890123456789e2, 1.0000000000000000000000e-320, -1.0000000000000000000000e-400]",
        R"(["", "a\"b\\c\/d", "\b\f\n\r\t", "\u0000\u001f\u007f", "\u00e9\u65e5\ud83d\ude00", "é日😀", "\uD83D\uDE00"])",
        R"({"a":1,"b":{"c":[true,false,null]},"a":2})",
        R"({"k\u0065y":"v","":0})",
        "[[[[[[[[[[]]]]]]]]]]",
    };
    for (const auto& document : documents) {
        const auto expected = parsed(document);
        ASSERT_TRUE(expected) << document;
        const auto read = treeInOnePass(document);
        ASSERT_TRUE(read) << document;
        // Compared as text, because Json equality takes 1 and 1.0 for equal and would let a
        // changed number type through.
        EXPECT_EQ(read->dump(), expected->dump()) << document;
        EXPECT_EQ(read->is_number_unsigned(), expected->is_number_unsigned()) << document;
    }
}

TEST(JsonReader, RefusesWhatIsNotOneValidJsonValue)
{
    // Among these are surrogates without their other half, a raw control character inside a
    // string, and bytes that are not UTF-8: \xff cannot start a sequence and \xc3 lacks its
    // continuation byte.
    const std::string documents[] = {"", " ", "[1] [2]", "[1],", "[1,]", "[01]", "[1.]", "[.5]", "[-]", "[+1]",
        "[1e]", "[tru]", "[nul]", "[True]", "[\"\\q\"]", "[\"\\u12g4\"]", "[\"\\ud800\"]", "[\"\\udc00\"]",
        "[\"\\ud800\\u0041\"]", "[\"a\x01\"]", "[\"\xff\"]", "[\"\xc3\"]", "{\"a\" 1}", "{\"a\":1 \"b\":2}", "{\"a\":}",
        "{1:2}", "[\"open]", "[", "{", "]", "[1}", "{\"a\":1]"};
    for (const auto& document : documents) {
        EXPECT_FALSE(parsed(document)) << document;
        EXPECT_FALSE(treeInOnePass(document)) << document;
    }
}
