#include "Platform/Tokenizers/BytePairModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using Symbols = std::vector<std::string>;

TEST(BytePairModel, MergesSymbolsTheCallerHasCut)
{
    const std::string accented = "e\xCC\x81"; // e and a combining acute accent
    const BytePairModel model({}, {{"a", "a"}, {accented, "x"}, {"a", "b"}, {"b", "c"}, {"a", "a"}});
    const struct {
        Symbols symbols;
        Symbols merged;
    } cases[] = {
        {{"a", "a", "a"}, {"aa", "a"}}, // every occurrence in one pass, left to right
        {{"a", "b", "c"}, {"ab", "c"}}, // the lower rank first takes the "b"
        {{accented, "x"}, {accented + "x"}},
        {{"x"}, {"x"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.merge(c.symbols), c.merged);
    EXPECT_EQ(model.merge(std::string_view(accented + "x")), (Symbols{"e", "\xCC\x81", "x"}))
        << "cut into code points, the accent parts from its letter and the rule never applies";
}

} // namespace
} // namespace platform
