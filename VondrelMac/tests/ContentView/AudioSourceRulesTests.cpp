/*
 * Pins down the rules behind an audio source picker: which microphone row is marked, how the
 * button names a device, what a click leaves chosen, and which sizes and colours apply. The rules
 * are called without an object, so each test only feeds in values and compares the result, mostly
 * from a table of cases. The earlier tests pass a capture mode and an optional device id. The last
 * one sends strings, QVariants and maps through the QML forms, which have to give the same
 * answers.
 */
#include "VondrelMac/ContentView/AudioSourceRules.h"

#include "VondrelCore/Theme/VondrelColors.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <vector>

using namespace vondrel;
using PickerRules = AudioSourceRules;

namespace {

constexpr auto micMode = CaptureMode::mic;
constexpr auto systemMode = CaptureMode::systemAudio;
// An empty optional means that nothing was picked, which is not the same as picking the default
// input's id. Both mark the default row, but only the id 3 is a stored choice.
constexpr std::optional<uint32_t> noChoice;

// The default input first, then a second one.
const std::vector<AudioInputDevice> pickerDevices = {
    {3, "MacBook Pro Microphone", true},
    {7, "External USB Mic", false},
};

} // namespace

TEST(AudioSourceRules, ARowIsSelectedOnlyInMicrophoneModeByTheChoiceOrElseTheDefault)
{
    struct Case {
        CaptureMode mode;
        std::optional<uint32_t> selected;
        bool defaultRow;
        bool otherRow;
    };
    // With no choice the row flagged as default is marked. Once an id is set, the flag no longer
    // counts: choosing 7 marks the second row and takes the mark off the first.
    const std::vector<Case> cases = {
        {micMode, noChoice, true, false},
        {micMode, 7, false, true},
        {micMode, 3, true, false},
        // A choice that is no longer listed marks no row.
        {micMode, 99, false, false},
        {systemMode, noChoice, false, false},
        {systemMode, 7, false, false},
        {systemMode, 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << rawValue(c.mode) << " selected " << (c.selected ? std::to_string(*c.selected) : "noChoice"));
        // Relies on the order of pickerDevices: index 0 is the default input with id 3, index 1
        // the other one with id 7.
        EXPECT_EQ(PickerRules::isMicrophoneSelected(c.mode, pickerDevices[0], c.selected), c.defaultRow);
        EXPECT_EQ(PickerRules::isMicrophoneSelected(c.mode, pickerDevices[1], c.selected), c.otherRow);
    }
}

// The prefixes are removed as plain text at any position and as often as they occur. "MacBook Pro
// External Mic" loses "MacBook Pro " and then "External ", which leaves "Mic".
TEST(AudioSourceRules, TheButtonDropsTheMachinePrefixesWhereverTheyStand)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MacBook Pro Microphone", "Microphone"},
        {"MacBook Air Microphone", "Microphone"},
        {"External Microphone", "Microphone"},
        {"USB MacBook Pro Mic", "USB Mic"},
        {"MacBook Pro External Mic", "Mic"},
        {"MacBook Pro MacBook Pro Mic", "Mic"},
        // In order: the blank left by "External " does not make a new "MacBook Air ".
        {"MacBook External Air Mic", "MacBook Air Mic"},
        // Literal, case-sensitive and with its blank.
        {"external mic", "external mic"},
        {"External", "External"},
        {"MacBook ProMic", "MacBook ProMic"},
        {"Built-in Audio Analog Stereo", "Built-in Audio Analog Stereo"},
        {"", ""},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(PickerRules::shortDeviceName(name), shown) << name;
}

// In microphone mode the line is the shortened name of the chosen device, or of the default one
// when nothing is chosen. A chosen id that is not in the list, such as 99, gives "Default" and
// does not fall back to the default device's name.
TEST(AudioSourceRules, TheDeviceLineNamesTheAppsTheChosenMicrophoneOrDefault)
{
    struct Case {
        CaptureMode mode;
        std::vector<AudioInputDevice> list;
        std::optional<uint32_t> selected;
        std::string line;
    };
    // System audio ignores the list and the choice, so an empty list with id 7 still gives the app
    // names. The last row has a device but none flagged as default, which reads the same as an
    // empty list.
    const std::vector<Case> cases = {
        {systemMode, pickerDevices, noChoice, "Zoom \u00B7 Meet \u00B7 Teams"},
        {systemMode, {}, 7, "Zoom \u00B7 Meet \u00B7 Teams"},
        {micMode, pickerDevices, noChoice, "Microphone"},
        {micMode, pickerDevices, 7, "USB Mic"},
        {micMode, pickerDevices, 99, "Default"},
        {micMode, {}, noChoice, "Default"},
        {micMode, {{7, "External USB Mic", false}}, noChoice, "Default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickerRules::deviceLine(c.mode, c.list, c.selected), c.line) << rawValue(c.mode) << " " << c.list.size();
}

// In microphone mode a click works as a toggle on the stored choice: clicking 7 while 7 is chosen
// clears it, while clicking 3 replaces 7 by 3.
TEST(AudioSourceRules, AMicrophoneClickPicksThatMicrophoneAndOnlyTheChosenOneInMicrophoneModeReturnsToTheDefault)
{
    struct Case {
        CaptureMode mode;
        uint32_t row;
        std::optional<uint32_t> selected;
        std::optional<uint32_t> after;
    };
    // Clicking row 3 with nothing chosen stores 3, although that row is already marked as the
    // default. The toggle compares with the stored id, not with the visible mark.
    const std::vector<Case> cases = {
        {micMode, 7, noChoice, 7},
        {micMode, 3, noChoice, 3},
        {micMode, 7, 7, noChoice},
        {micMode, 3, 7, 3},
        // From system audio the click is a choice of that microphone, never a reset.
        {systemMode, 7, 7, 7},
        {systemMode, 7, noChoice, 7},
        {systemMode, 3, 7, 3},
    };
    // The message prints an empty choice as 0. This affects only the failure text, and no case
    // uses 0 as an id.
    for (const auto& c : cases)
        EXPECT_EQ(PickerRules::deviceAfterMicrophoneClick(c.mode, c.row, c.selected), c.after)
            << rawValue(c.mode) << " row " << c.row << " selected " << c.selected.value_or(0);
}

TEST(AudioSourceRules, TheCompactButtonIsTheLargerInEveryMeasure)
{
    const auto compact = PickerRules::sizes(true);
    const auto regular = PickerRules::sizes(false);
    EXPECT_EQ(compact.tileSide, 32);
    EXPECT_EQ(regular.tileSide, 24);
    // Pointers to members let one loop compare every listed measure. A field added to the sizes is
    // checked only after it gets a row here, and it must be a qreal to fit the table.
    const std::vector<std::pair<const char*, qreal AudioSourcePickerSizes::*>> measures = {
        {"spacing", &AudioSourcePickerSizes::spacing},
        {"horizontalInset", &AudioSourcePickerSizes::horizontalInset},
        {"verticalInset", &AudioSourcePickerSizes::verticalInset},
        {"cornerRadius", &AudioSourcePickerSizes::cornerRadius},
        {"tileSide", &AudioSourcePickerSizes::tileSide},
        {"tileCornerRadius", &AudioSourcePickerSizes::tileCornerRadius},
        {"tileSymbolSize", &AudioSourcePickerSizes::tileSymbolSize},
        {"overlineSize", &AudioSourcePickerSizes::overlineSize},
        {"deviceLineSize", &AudioSourcePickerSizes::deviceLineSize},
    };
    for (const auto& [name, member] : measures)
        EXPECT_GT(compact.*member, regular.*member) << name;
    EXPECT_EQ(PickerRules::modeColor(micMode), VondrelColors::lightAccent());
    EXPECT_EQ(PickerRules::modeColor(systemMode), VondrelColors::violet());
}

TEST(AudioSourceRules, TheQmlFormsReadNumbersAsIdsAndAnythingElseAsNone)
{
    // An invalid QVariant is how undefined arrives from QML, and a nullptr variant is how null
    // arrives. Both have to count as no choice.
    const QVariant nothing;
    const QVariant nullValue = QVariant::fromValue(nullptr);
    const QVariant seven = 7.0; // a JavaScript number
    EXPECT_TRUE(PickerRules::isRowSelected("mic", 3.0, true, nothing));
    EXPECT_TRUE(PickerRules::isRowSelected("mic", 3.0, true, nullValue));
    EXPECT_FALSE(PickerRules::isRowSelected("mic", 3.0, true, seven));
    // The row id is an unsigned integer and the choice a double, so they have to be compared as
    // ids and not as variants of different types.
    EXPECT_TRUE(PickerRules::isRowSelected("mic", QVariant::fromValue(7u), false, seven));
    EXPECT_FALSE(PickerRules::isRowSelected("systemAudio", 3.0, true, nothing));

    EXPECT_EQ(PickerRules::selectionAfterMicrophoneClick("mic", seven, nothing), QVariant::fromValue(7u));
    // A cleared choice comes back as an invalid QVariant, the same form that is accepted as no
    // choice, so the result can be passed in again as the next selection.
    EXPECT_FALSE(PickerRules::selectionAfterMicrophoneClick("mic", seven, seven).isValid());
    EXPECT_EQ(PickerRules::selectionAfterMicrophoneClick("systemAudio", seven, seven), QVariant::fromValue(7u));

    // Devices reach the QML form as a list of maps. With no choice the isDefault entry gives
    // "Mic", and the number 7.0 finds the map whose id is 7u and gives "Headset".
    const QVariantList maps = {
        QVariantMap{{"id", 3u}, {"name", "MacBook Air Mic"}, {"isDefault", true}, {"iconName", "laptopcomputer"}},
        QVariantMap{{"id", 7u}, {"name", "External Headset"}, {"isDefault", false}, {"iconName", "mic"}},
    };
    EXPECT_EQ(PickerRules::buttonDeviceLine("mic", maps, nothing), "Mic");
    EXPECT_EQ(PickerRules::buttonDeviceLine("mic", maps, seven), "Headset");
    EXPECT_EQ(PickerRules::buttonDeviceLine("mic", {}, nothing), "Default");
    EXPECT_EQ(PickerRules::buttonDeviceLine("systemAudio", maps, nothing), "Zoom \u00B7 Meet \u00B7 Teams");
    EXPECT_EQ(PickerRules::colorOf("systemAudio"), VondrelColors::violet());
    EXPECT_EQ(PickerRules::colorOf("mic"), VondrelColors::lightAccent());
}
