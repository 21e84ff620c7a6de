/*
 * Checks that settings written by one SettingsStore are read back from its file by another, with
 * types and absence preserved. Each test uses its own temporary folder, and one writes the file by
 * hand to control the raw text that booleans are converted from.
 */
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::testsupport::TemporaryFolder;
using vondrel::SettingsStore;

namespace {

void writeText(const std::filesystem::path& file, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // store opens it.
    std::ofstream(file) << text;
}

} // namespace

TEST(SettingsStore, ValuesSurviveANewStoreOnTheSameFileWithTheirTypes)
{
    TemporaryFolder folder;
    const auto file = folder / "settings.conf";
    {
        // The block destroys this store first, so the values below can only come from the file.
        SettingsStore store(file);
        store.setBoolean("vondrel.offlineMode", true);
        store.setBoolean("vondrel.launchAtLogin", false);
        store.setString("vondrel.userName", "");
        store.setString("Vondrel.transcriptionLanguage", "en");
        // Lists that are easily lost in a text format: an empty one must differ from a missing
        // key, a single item must stay a list, and a comma inside an item must not split it.
        store.setStringArray("Vondrel.enabledCalendarIDs", {});
        store.setStringArray("one", {"only"});
        store.setStringArray("two", {"a, b", "c"});
    }
    SettingsStore store(file);
    EXPECT_TRUE(store.boolean("vondrel.offlineMode"));
    EXPECT_FALSE(store.boolean("vondrel.launchAtLogin"));
    EXPECT_TRUE(store.contains("vondrel.launchAtLogin"));
    EXPECT_EQ(store.string("vondrel.userName"), "");
    EXPECT_EQ(store.string("Vondrel.transcriptionLanguage"), "en");
    EXPECT_EQ(store.string("vondrel.transcriptionLanguage"), std::nullopt) << "keys are case-sensitive";
    EXPECT_EQ(store.stringArray("Vondrel.enabledCalendarIDs"), std::vector<std::string>{});
    EXPECT_EQ(store.stringArray("one"), std::vector<std::string>{"only"});
    EXPECT_EQ(store.stringArray("two"), (std::vector<std::string>{"a, b", "c"}));
    EXPECT_EQ(store.stringArray("missing"), std::nullopt);
}

TEST(SettingsStore, BooleansConvertFromTextAndNumbersAndOtherwiseReadFalse)
{
    TemporaryFolder folder;
    const auto file = folder / "settings.conf";
    writeText(file, "[General]\nt1=true\nt2=YES\nt3=1\nt4=2.5\nf1=false\nf2=no\nf3=0\nf4=maybe\nf5=\n");
    SettingsStore store(file);
    for (const char* key : {"t1", "t2", "t3", "t4"})
        EXPECT_TRUE(store.boolean(key)) << key;
    for (const char* key : {"f1", "f2", "f3", "f4", "f5", "absent"})
        EXPECT_FALSE(store.boolean(key)) << key;
    // contains tells an unrecognised value from a missing key, though both read as false.
    EXPECT_TRUE(store.contains("f4"));
    EXPECT_FALSE(store.contains("absent"));
}

TEST(SettingsStore, RemovingAKeyMakesItAbsent)
{
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.conf");
    store.setBoolean("vondrel.didFinishOnboarding", true);
    store.remove("vondrel.didFinishOnboarding");
    EXPECT_FALSE(store.contains("vondrel.didFinishOnboarding"));
    // The first store is still alive here, so the removal must be visible without waiting for its
    // destructor.
    SettingsStore reread(folder / "settings.conf");
    EXPECT_FALSE(reread.contains("vondrel.didFinishOnboarding"));
}
