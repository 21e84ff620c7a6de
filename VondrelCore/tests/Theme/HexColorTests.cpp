#include "VondrelCore/Theme/HexColor.h"
#include "VondrelCore/Theme/VondrelColors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vondrel;

TEST(HexColor, ReadsTheLowestSixDigitsOrGivesBlack)
{
    const QColor tomato = VondrelColors::tomato();
    const QColor black(0, 0, 0);
    struct Case {
        std::string hex;
        QColor expected;
    };
    const std::vector<Case> cases = {
        {"e85d4d", tomato},
        {"#e85d4d", tomato},
        {"#E85D4D", tomato},
        {"+e85d4d", tomato},
        {"#ff1a1410", QColor(0x1a, 0x14, 0x10)}, // digits above the lowest six are ignored
        {"fff", QColor(0, 0x0f, 0xff)},          // no short form
        {"ffffffffffffffff", QColor(0xff, 0xff, 0xff)},
        {"", black},
        {"#", black},
        {"zzzzzz", black},
        {" e85d4d", black},
        {"e85d4d ", black},
        {"0xe85d4d", black},
        {"##1a1410", black},
        {"-e85d4d", black},
        {"fffffffffffffffff", black}, // beyond 64 bits
    };
    for (const auto& c : cases) {
        const QColor color = colorFromHex(c.hex);
        EXPECT_EQ(color.rgba(), c.expected.rgba()) << '"' << c.hex << '"';
        EXPECT_EQ(color.alpha(), 255) << '"' << c.hex << '"';
    }
}
