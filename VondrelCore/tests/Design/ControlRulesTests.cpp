/*
 * Pins the small decisions behind buttons, badges, source pills, count labels and captions: which
 * colour, word or letter case a given input yields. Table rows are fed to the static functions of
 * ControlRules and the results compared with what the row expects, without building a control.
 * Colours pass through named first, so both sides are compared as text.
 */
#include "VondrelCore/Design/ControlRules.h"
#include "VondrelCore/Theme/HexColor.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelCore/Theme/VondrelFonts.h"

#include <gtest/gtest.h>


#include <string>
#include <vector>

using namespace vondrel;

namespace {

std::string named(const QColor& color)
{
    // QColor's own == also compares the colour model and 16-bit channels; the #AARRGGBB text
    // compares 8 bits a channel, alpha included, and reads well in a failure message.
    return color.name(QColor::HexArgb).toStdString();
}

} // namespace

// The label colours of buttons and badges, by face, `inkText` and scheme.
TEST(ControlRules, LabelsAreWhiteOnStrongFacesAndInkOtherwise)
{
    const QColor white = Qt::white;
    const QColor ink = VondrelColors::ink();
    const QColor nightInk = VondrelColors::nightInk();
    // Both rules share one signature, so a plain pointer to either fits the same table. The two
    // flags are both bool and would compile when swapped: keep the order face, inkText, dark.
    const auto button = &ControlRules::pressButtonForeground;
    const auto badge = &ControlRules::pillBadgeForeground;
    struct Case {
        const char* what;
        QColor (*rule)(const QColor&, bool, bool);
        QColor face;
        bool inkText;
        bool dark;
        QColor expected;
    };
    // inkText wins over the face, and dark only picks which ink: tomato with ink text gives ink in
    // light and nightInk in dark, while white stays white in both. Faces are matched by colour
    // value, however they were made, and exactly: #E85D4E is one step of blue off tomato and gets
    // ink on a button. The fallbacks differ, as paper shows: a button takes ink there, a badge
    // white.
    const std::vector<Case> cases = {
        {"button tomato", button, VondrelColors::tomato(), false, false, white},
        {"button tomato dark", button, VondrelColors::tomato(), false, true, white},
        {"button tomato made apart", button, QColor(QStringLiteral("#E85D4D")), false, false, white},
        {"button tomato with ink text", button, VondrelColors::tomato(), true, false, ink},
        {"button tomato with ink text dark", button, VondrelColors::tomato(), true, true, nightInk},
        {"button violet", button, VondrelColors::violet(), false, false, white},
        {"button violet from hex", button, colorFromHex("6d39ff"), false, true, white},
        {"button mint", button, VondrelColors::mint(), false, false, white},
        {"button ink", button, VondrelColors::ink(), false, false, white},
        {"button ink dark", button, VondrelColors::ink(), false, true, white},
        {"button mustard", button, VondrelColors::mustard(), false, false, ink},
        {"button mustard dark", button, VondrelColors::mustard(), false, true, nightInk},
        {"button mustard with ink text dark", button, VondrelColors::mustard(), true, true, nightInk},
        {"button sky", button, VondrelColors::sky(), false, false, ink},
        {"button sky dark", button, VondrelColors::sky(), false, true, nightInk},
        {"button paper", button, VondrelColors::paper(), false, false, ink},
        {"button paper dark", button, VondrelColors::paper(), false, true, nightInk},
        {"button nearly tomato", button, QColor(0xe8, 0x5d, 0x4e), false, false, ink},
        {"badge mustard", badge, VondrelColors::mustard(), false, false, ink},
        {"badge mustard made apart", badge, colorFromHex("#e8b840"), false, false, ink},
        {"badge mustard dark", badge, VondrelColors::mustard(), false, true, nightInk},
        {"badge tomato", badge, VondrelColors::tomato(), false, false, white},
        {"badge tomato dark", badge, VondrelColors::tomato(), false, true, white},
        {"badge tomato with ink text", badge, VondrelColors::tomato(), true, false, ink},
        {"badge tomato with ink text dark", badge, VondrelColors::tomato(), true, true, nightInk},
        {"badge paper", badge, VondrelColors::paper(), false, false, white},
    };
    for (const auto& c : cases)
        EXPECT_EQ(named(c.rule(c.face, c.inkText, c.dark)), named(c.expected)) << c.what;
}

TEST(ControlRules, SourcePillNamesTheKindsGroup)
{
    struct Case {
        QString source;
        QString text;
        QColor color;
    };
    // Matching ignores case but takes the whole string untrimmed, so "ZOOM" is a Call while "
    // memo" with its leading space is no Memo. Unknown and empty sources fall back to Call in
    // tomato.
    const std::vector<Case> cases = {
        {"Teams", "Call", VondrelColors::tomato()},
        {"ZOOM", "Call", VondrelColors::tomato()},
        {"Meet", "Call", VondrelColors::tomato()},
        {"call", "Call", VondrelColors::tomato()},
        {"Voice", "Memo", VondrelColors::violet()},
        {"memo", "Memo", VondrelColors::violet()},
        {"EMAIL", "Inbox", VondrelColors::mustard()},
        {"inbox", "Inbox", VondrelColors::mustard()},
        {"upload", "Call", VondrelColors::tomato()},
        {" memo", "Call", VondrelColors::tomato()},
        {"", "Call", VondrelColors::tomato()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ControlRules::sourcePillText(c.source), c.text) << c.source.toStdString();
        EXPECT_EQ(named(ControlRules::sourcePillColor(c.source)), named(c.color)) << c.source.toStdString();
    }
}

// One is the only singular count.
TEST(ControlRules, CountsTakeTheSingularForOneAlone)
{
    // 21 and -1 stay plural: the rule looks at the whole signed number, not at its last digit or
    // its size.
    const std::pair<qint64, const char*> cases[] = {{0, "0 turns"}, {1, "1 turn"}, {2, "2 turns"}, {-1, "-1 turns"}, {21, "21 turns"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(ControlRules::countText(count, QStringLiteral("turn"), QStringLiteral("turns")), QString::fromUtf8(text)) << count;
}

TEST(ControlRules, CaptionsAreUpperCasedAndTracked)
{
    EXPECT_EQ(ControlRules::uppercased(QStringLiteral("Up next")), QStringLiteral("UP NEXT"));
    // Upper-casing can lengthen a string: sharp s becomes SS, so six letters go in and seven come
    // out.
    EXPECT_EQ(ControlRules::uppercased(QStringLiteral("stra\u00DFe")), QStringLiteral("STRASSE"));
    EXPECT_EQ(ControlRules::uppercased(QString()), QString());

    const QFont caption = ControlRules::captionFont(9.5, QFont::Bold, 0.8);
    EXPECT_DOUBLE_EQ(VondrelFonts::designSize(caption), 9.5);
    EXPECT_EQ(caption.weight(), QFont::Bold);
    // 0.8 * 64 = 51.2 is held as 51, so 0.796875 comes back and an exact comparison would fail.
    EXPECT_NEAR(caption.letterSpacing(), 0.8, 1.0 / 64); // kept in 64ths
    EXPECT_EQ(caption.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_TRUE(VondrelFonts::isMonospaced(caption));
}
