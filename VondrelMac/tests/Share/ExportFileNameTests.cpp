/*
 * Checks how a title becomes the stem of an export's file name, with a fixed stem when nothing
 * usable is left.
 */
#include "VondrelMac/Share/ExportFileName.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(ExportFileName, KeepsOnlyASCIILettersDigitsAndSpaces)
{
    // Trimming comes after dropping: "of 10 %" first loses the percent sign and then the space
    // before it. Inner runs of spaces stay.
    const std::pair<std::string, std::string> cases[] = {
        {"Weekly sync", "Weekly sync"},
        {"Caf\u00e9: Q3 / plan", "Caf Q3  plan"},
        {"!!! ... ???", "Vondrel Notes"},
        {"", "Vondrel Notes"},
        {"\u4f1a\u8b70\u306e\u30e1\u30e2", "Vondrel Notes"},
        {"\u4f1a\u8b70 2024", "2024"},
        {"  \tStand-up\t  ", "Standup"},
        {"\t \t", "Vondrel Notes"},
        {"a.b/c\\d:e", "abcde"},
        {"Line one\nLine two", "Line oneLine two"},
        {"Plan  B   final", "Plan  B   final"},
        {"R\u00e9sum\u00e9 of 10 %", "Rsum of 10"},
    };
    for (const auto& [title, stem] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(exportFileName(title), stem);
    }
}
