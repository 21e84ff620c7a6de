#include "VondrelMac/ModelHub/ModelHubRules.h"

#include "VondrelCore/Design/SymbolThemeNames.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace vondrel;
using R = ModelHubRules;

TEST(ModelHubRules, MemoryFitsAtEqualSizeAndTheLargestModelIsThreeQuarters)
{
    EXPECT_TRUE(R::fitsInRAM(false, 16, 16));
    EXPECT_FALSE(R::fitsInRAM(false, 16, 15));
    EXPECT_FALSE(R::fitsInRAM(false, 24, 16));
    EXPECT_TRUE(R::fitsInRAM(true, 0, 0)) << "the cloud model fits any computer";
    EXPECT_TRUE(R::fitsInRAM(true, 999, 1));
    const std::vector<std::pair<qint64, qint64>> max{{8, 6}, {16, 12}, {18, 13}, {36, 27}, {0, 0}, {1, 0}};
    for (const auto& [ram, model] : max)
        EXPECT_EQ(R::maxModelGB(ram), model) << ram << " GB";
}

TEST(ModelHubRules, ContextWindowsFallIntoBuckets)
{
    const std::vector<std::pair<int64_t, std::string>> cases{{0, "0K"}, {1000, "0K"}, {4096, "4K"}, {8191, "7K"},
        {8192, "8K"}, {16384, "16K"}, {32768, "32K"}, {100000, "32K"}, {131071, "32K"}, {131072, "128K"},
        {199999, "128K"}, {200000, "200K"}, {1048576, "200K"}};
    for (const auto& [tokens, label] : cases) {
        EXPECT_EQ(R::contextLabel(tokens), label) << tokens;
        EXPECT_EQ(R::contextTokensText(tokens), QString::fromStdString(label + " tokens")) << tokens;
    }
}

TEST(ModelHubRules, PercentagesAreTruncatedAndOddValuesAreSafe)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const QString cap = QString::number(std::numeric_limits<int64_t>::max()) + "%";
    struct Case {
        double progress;
        QString text;
        double fill;
    };
    const std::vector<Case> cases{{0, "0%", 0}, {0.425, "42%", 0.425}, {0.999, "99%", 0.999}, {1, "100%", 1},
        {-0.1, "-10%", 0}, {1.5, "150%", 1}, {1e300, cap, 1}, {std::nan(""), "0%", 0}, {infinity, "0%", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(R::percentText(c.progress), c.text) << c.progress;
        EXPECT_DOUBLE_EQ(R::barFraction(c.progress), c.fill) << c.progress;
    }
}

TEST(ModelHubRules, SaveWaitsForElevenVisibleCharactersAfterTrimming)
{
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    struct Case {
        const char* name;
        QString typed;
        bool enabled;
    };
    const std::vector<Case> cases{
        {"10 ASCII", "sk-ant-abc", false},
        {"11 ASCII", "sk-ant-abcd", true},
        {"11 spaces", QString(11, ' '), false},
        {"11 inside spaces and a line break", "  sk-ant-abcd\n", true},
        {"10 inside spaces", "   sk-ant-abc   ", false},
        {"11 emoji of several code points", family.repeated(11), true},
        // Ten clusters in 22 UTF-16 units: a count of units would enable Save.
        {"10 clusters in 22 units", flag.repeated(4) + "abcdef", false},
        {"empty", "", false},
    };
    EXPECT_EQ((flag.repeated(4) + "abcdef").size(), 22);
    for (const Case& c : cases)
        EXPECT_EQ(R::canSaveKey(c.typed), c.enabled) << c.name;
}

TEST(ModelHubRules, TheCardsActionAreaAndBorder)
{
    struct Case {
        bool cloud;
        const char* state;
        bool hasKey;
        const char* action;
        bool failed = false;
    };
    const std::vector<Case> actions{
        {true, "notDownloaded", false, "addAPIKey"},
        {true, "active", false, "addAPIKey"},
        {true, "notDownloaded", true, "useClaude"},
        {true, "downloaded", true, "useClaude"},
        {true, "active", true, "inUse"},
        {false, "downloading", false, "progress"},
        {false, "notDownloaded", true, "download"},
        {false, "downloaded", false, "activate"},
        {false, "loading", false, "loading"},
        {false, "active", false, "inUse"},
        // A failed download is offered again; a later state wins over an old failure.
        {false, "notDownloaded", false, "retry", true},
        {false, "downloading", false, "progress", true},
        {false, "downloaded", false, "activate", true},
        {true, "notDownloaded", true, "useClaude", true},
    };
    for (const Case& c : actions)
        EXPECT_EQ(R::cardAction(c.cloud, c.state, c.hasKey, c.failed), c.action)
            << c.cloud << " " << c.state << " " << c.hasKey << " " << c.failed;

    EXPECT_EQ(R::cardBorder(true, "active"), "compare") << "the comparison wins";
    EXPECT_EQ(R::cardBorder(true, "notDownloaded"), "compare");
    EXPECT_EQ(R::cardBorder(false, "active"), "active");
    EXPECT_EQ(R::cardBorder(false, "downloaded"), "plain");

    EXPECT_EQ(R::cloudPanel(false, "active"), "keyEntry") << "the key comes before the state";
    EXPECT_EQ(R::cloudPanel(true, "active"), "activeStatus");
    EXPECT_EQ(R::cloudPanel(true, "notDownloaded"), "useClaude");
}

TEST(ModelHubRules, GridColumnsFitAtTheMinimumWidth)
{
    const std::vector<std::tuple<double, int, double>> cases{
        {300, 1, 300}, {655, 1, 420}, {656, 2, 320}, {1000, 3, 968.0 / 3}, {1500, 4, 363}};
    for (const auto& [width, columns, columnWidth] : cases) {
        EXPECT_EQ(R::gridColumns(width), columns) << width;
        EXPECT_DOUBLE_EQ(R::gridColumnWidth(width), columnWidth) << width;
    }
    EXPECT_EQ(R::gridColumns(std::nan("")), 1);
}

TEST(ModelHubRules, FiguresAndWords)
{
    EXPECT_EQ(R::sizeText(4.9), "4.9 GB");
    EXPECT_EQ(R::sizeText(8), "8.0 GB");
    EXPECT_EQ(R::sizeText(67.6), "67.6 GB");
    EXPECT_EQ(R::downloadButtonText(4.9), "Download Model (4.9 GB)");
    EXPECT_EQ(R::speedText(42.9), "42 tok/s");
    EXPECT_EQ(R::speedText(8), "8 tok/s");
    EXPECT_EQ(R::speedText(std::nan("")), "–");
    EXPECT_EQ(R::ratingWord(1), "Poor");
    EXPECT_EQ(R::ratingWord(5), "Excellent");
    EXPECT_EQ(R::ratingWord(0), "");
    EXPECT_EQ(R::ratingColor(1), VondrelColors::tomato());
    EXPECT_EQ(R::ratingColor(2).alphaF(), VondrelColors::withOpacity(VondrelColors::tomato(), 0.7).alphaF());
    EXPECT_EQ(R::ratingColor(5), VondrelColors::mint());
    EXPECT_EQ(R::tagColor("Recommended"), VondrelColors::mint());
    EXPECT_EQ(R::tagColor("nothing").alpha(), 0);
}

TEST(ModelHubRules, EveryProviderSymbolOfTheCatalogueIsInTheSymbolTable)
{
    for (const LocalModel& model : LocalModelManager::builtInCatalog())
        EXPECT_FALSE(themeIconName(QString::fromStdString(model.providerIcon)).isEmpty()) << model.providerIcon;
}
