#include "VondrelCore/Theme/HexColor.h"
#include "VondrelCore/Theme/VondrelColors.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace vondrel;

namespace {

struct HexCase {
    std::string hex;
    QColor expected;
};

// Reads every case with `parse` (and its QML face `parseText`): always opaque.
void expectReadings(QColor (*parse)(std::string_view), QColor (*parseText)(const QString&),
    const std::vector<HexCase>& cases)
{
    for (const auto& c : cases) {
        const QColor color = parse(c.hex);
        EXPECT_EQ(color.rgba(), c.expected.rgba()) << '"' << c.hex << '"';
        EXPECT_EQ(color.alpha(), 255) << '"' << c.hex << '"';
        EXPECT_EQ(parseText(QString::fromStdString(c.hex)).rgba(), c.expected.rgba()) << '"' << c.hex << '"';
    }
}

} // namespace

TEST(HexColor, ReadsTheLowestSixDigitsOrGivesBlack)
{
    const QColor tomato = VondrelColors::tomato();
    const QColor black(0, 0, 0);
    expectReadings(colorFromHex, VondrelColors::fromHex, {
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
    });
}

TEST(HexColor, LenientReadingTrimsAndKeepsTheLeadingDigits)
{
    const QColor tomato(232, 93, 77);
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    expectReadings(lenientColorFromHex, VondrelColors::fromHexLenient, {
        {"e85d4d", tomato},
        {"#e85d4d", tomato},
        {"  #E85D4D  ", tomato},
        {"0xe85d4d", tomato},
        {"0Xe85d4d", tomato},
        {"(e85d4d)", tomato},
        {"\"#e85d4d\";", tomato},
        {"\u00ab#e85d4d\u00bb", tomato},        // punctuation of any script is trimmed
        {"\t#E85D4D\n", tomato},
        {"ffe85d4d", tomato},                   // bits above the lowest 24 are dropped
        {"e85d4dff", QColor(93, 77, 255)},
        {"e85d 4d", QColor(0, 232, 93)},        // the digits before the first other character
        {"e85d4dzz", tomato},
        {"#E85D4D\u00e9", tomato},              // a letter at the end stays but ends the digits
        {"fff", QColor(0, 15, 255)},            // no short form
        {"#8BB587", QColor(0x8b, 0xb5, 0x87)},  // a calendar colour
        {"", black},
        {"#", black},
        {"zz", black},
        {"#xyz", black},
        {"0x", black},
        {"0xg", black},
        {"\u00e9e85d4d", black},                // a leading letter is kept, and no digit follows
        {"+e85d4d", tomato},                    // a sign is punctuation: trimmed
        {"-e85d4d", tomato},
        {"ffffffffffffffff", white},
        {"0000000000000000000000e85d4d", tomato}, // leading zeros never overflow
        {"fffffffffffffffff", white},           // 17 digits: beyond 64 bits, saturated
        {"12345678901234567890", white},        // 20 digits: saturated, not wrapped
        {"0x1234567890abcdef1234", white},
    });
}
