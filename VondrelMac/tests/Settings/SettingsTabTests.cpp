/*
 * Pins the settings tabs' raw values, order, tints and labels. The table is compared with allCases
 * by position, so a tab that is added, removed or moved needs the same change here.
 */
#include "VondrelMac/Settings/SettingsTab.h"

#include "VondrelCore/Theme/VondrelColors.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(SettingsTab, OnlyTheExactRawValuesNameATabAndEachTabHasItsTint)
{
    EXPECT_EQ(fromRawValue<SettingsTab>("privacy"), SettingsTab::privacy);
    // The match is exact: letter case and a trailing space count, and an empty name is no tab.
    for (const char* other : {"Privacy", "privacy ", "", "settings"})
        EXPECT_EQ(fromRawValue<SettingsTab>(other), std::nullopt) << other;

    struct Case {
        SettingsTab tab;
        QColor tint;
        const char* label;
    };
    const std::vector<Case> cases{
        {SettingsTab::general, VondrelColors::tomato(), "General"},
        {SettingsTab::models, VondrelColors::violet(), "Models"},
        {SettingsTab::recording, VondrelColors::tomato(), "Recording"},
        {SettingsTab::privacy, VondrelColors::mint(), "Privacy"},
        {SettingsTab::about, VondrelColors::mustard(), "About"},
    };
    // Has to stop the test on a mismatch, because the loop indexes allCases by the table's size.
    ASSERT_EQ(allCases<SettingsTab>.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(allCases<SettingsTab>[i], c.tab) << "the sidebar's order";
        EXPECT_EQ(tint(c.tab), c.tint) << c.label;
        EXPECT_EQ(label(c.tab), c.label);
        EXPECT_EQ(fromRawValue<SettingsTab>(rawValue(c.tab)), c.tab);
    }
}
