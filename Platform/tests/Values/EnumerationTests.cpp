/*
 * Checks two helpers that rest on one table of enumerators and their strings. RawValueTable
 * converts between the two and reads the strings from JSON, and KindedError uses such a table to
 * name the kinds of an error. Shade and FetchError are small examples, built so that mixing up an
 * enumerator, a raw value, a message or a displayed sentence would show.
 */
#include "Platform/Values/Json.h"
#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

// The raw values in the table below differ from these names for light and dark, so a lookup that
// used the enumerator's name would fail the tests.
enum class Shade {
    light,
    dark,
    system
};

constexpr RawValueTable<Shade, 3> shades{"Shade", {{
                                                      {Shade::light, "Day"},
                                                      {Shade::dark, "Night"},
                                                      {Shade::system, "System"},
                                                  }}};

enum class FetchErrorKind {
    offline,
    refused,
    corrupt
};

// Two kinds carry a message, one has a sentence of its own.
class FetchError : public KindedError<FetchError, FetchErrorKind> {
public:
    static constexpr RawValueTable<Kind, 3> kindNames{"FetchError", {{
                                                                        {Kind::offline, "offline"},
                                                                        {Kind::refused, "refused"},
                                                                        {Kind::corrupt, "corrupt"},
                                                                    }}};
    static FetchError offline() { return FetchError(Kind::offline); }
    static FetchError refused(std::string message) { return FetchError(Kind::refused, std::move(message)); }
    // The detail and the sentence are kept apart: what() shows the sentence, while message() and
    // description() give the detail.
    static FetchError corrupt(std::string detail) { return FetchError(Kind::corrupt, std::move(detail), "The answer was unreadable."); }

private:
    using KindedError::KindedError;
};

} // namespace

TEST(RawValueTable, RawValuesCasesAndJsonComeFromOneTable)
{
    // The table is constexpr, so order and lookup are checked while compiling.
    static_assert(shades.allCases() == std::array{Shade::light, Shade::dark, Shade::system});
    static_assert(shades.rawValue(Shade::dark) == "Night");
    for (Shade shade : shades.allCases()) {
        EXPECT_EQ(shades.fromRawValue(shades.rawValue(shade)), shade);
        EXPECT_EQ(shades.decode(Json(std::string(shades.rawValue(shade)))), shade);
    }
    // Matching is exact: another case, a trailing space, empty text and the enumerator's own name
    // all find nothing.
    for (const char* text : {"night", "Night ", "", "dark"})
        EXPECT_EQ(shades.fromRawValue(text), std::nullopt) << text;

    const std::pair<Json, std::string> refused[] = {
        {Json("Dusk"), "Cannot initialize Shade from invalid String value Dusk"},
        {Json(1), "Expected a string for Shade."},
        {Json(nullptr), "Expected a string for Shade."},
    };
    for (const auto& [json, message] : refused) {
        try {
            shades.decode(json);
            ADD_FAILURE() << json.dump();
        } catch (const JsonError& error) {
            // The expected side is a std::string, so this compares the characters and not two
            // pointers.
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(KindedError, ShowsTheMessageTheKindsNameOrItsOwnSentence)
{
    // Without a message what() falls back to the kind's name; a message replaces that name, and a
    // sentence of its own replaces both.
    EXPECT_STREQ(FetchError::offline().what(), "offline");
    EXPECT_STREQ(FetchError::refused("Blocked by the proxy").what(), "Blocked by the proxy");
    EXPECT_STREQ(FetchError::corrupt("bad byte at 3").what(), "The answer was unreadable.");

    EXPECT_EQ(FetchError::offline().description(), "offline");
    EXPECT_EQ(FetchError::refused("no").description(), "refused(\"no\")");
    EXPECT_EQ(FetchError::corrupt("bad byte at 3").description(), "corrupt(\"bad byte at 3\")");
    EXPECT_EQ(FetchError::corrupt("bad byte at 3").message(), "bad byte at 3");

    EXPECT_TRUE(FetchError::refused("no") == FetchError::refused("no"));
    EXPECT_FALSE(FetchError::refused("no") == FetchError::refused("No"));
    // Both errors show "offline" through what(), so equality has to look at the kind as well as
    // the text.
    EXPECT_FALSE(FetchError::refused("offline") == FetchError::offline()) << "same text, other kind";
}
