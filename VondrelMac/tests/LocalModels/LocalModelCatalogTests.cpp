#include "VondrelMac/tests/LocalModels/LocalModelTestSupport.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"

using namespace vondrel;
using namespace vondrel::test;

namespace {

std::vector<std::string> ids(const std::vector<LocalModel>& models)
{
    std::vector<std::string> result;
    for (const auto& model : models)
        result.push_back(model.id);
    return result;
}

// A manager over an empty data folder, with no disk or hardware of this machine.
class CatalogTest : public testing::Test {
protected:
    void SetUp() override { vondrel::testsupport::application<QApplication>(); }

    std::unique_ptr<LocalModelManager> makeManager()
    {
        LocalModelManager::Options options;
        options.detectHardware = [] { return MacHardwareInfo{"Test CPU", 32, 100, 16}; };
        return std::make_unique<LocalModelManager>(options);
    }

    FreshDataFolder data;
};

} // namespace

TEST_F(CatalogTest, HoldsTwelveRowsInOrderWithOneCloudModel)
{
    const auto catalog = LocalModelManager::builtInCatalog();
    EXPECT_EQ(ids(catalog), (std::vector<std::string>{"claude-sonnet", "phi-4-mini-q4", "llama-3.1-8b-q4", "mistral-7b-q4", "gemma-2-9b-q4", "phi-4-q4", "qwen-2.5-14b-q4", "qwen3-32b-q4", "llama-3.3-70b-q4", "qwen-2.5-72b-q4", "llama-4-scout-q4", "qwen-2.5-7b-q4"}));

    const LocalModel& cloud = catalog[0];
    EXPECT_TRUE(cloud.isCloudModel);
    EXPECT_EQ(cloud.huggingFaceRepo, "");
    EXPECT_EQ(cloud.huggingFaceFilename, std::nullopt);
    EXPECT_EQ(cloud.downloadSizeGB, 0);
    EXPECT_EQ(cloud.ramRequiredGB, 0);
    EXPECT_EQ(cloud.quantization, "—");
    for (size_t i = 1; i < catalog.size(); ++i) {
        SCOPED_TRACE(catalog[i].id);
        EXPECT_FALSE(catalog[i].isCloudModel);
        EXPECT_TRUE(catalog[i].huggingFaceRepo.starts_with("bartowski/"));
        ASSERT_TRUE(catalog[i].huggingFaceFilename);
        EXPECT_TRUE(catalog[i].huggingFaceFilename->ends_with("-Q4_K_M.gguf"));
        EXPECT_EQ(catalog[i].benchmarks.contextWindow, catalog[i].contextWindow);
    }
    for (const auto& model : catalog)
        EXPECT_EQ(model.description.find("Mac"), std::string::npos) << model.id;

    // One row in full.
    const LocalModel& scout = catalog[10];
    EXPECT_EQ(scout.name, "Llama 4 Scout");
    EXPECT_EQ(scout.parameterCount, "109B");
    EXPECT_EQ(scout.downloadSizeGB, 67.6);
    EXPECT_EQ(scout.ramRequiredGB, 72);
    EXPECT_EQ(scout.releaseDate, "2025-04");
    EXPECT_EQ(scout.license, "Llama 4 Community");
    EXPECT_EQ(scout.benchmarks, (ModelBenchmarks{std::nullopt, std::nullopt, 10.0, 131072, 79.6}));
    EXPECT_EQ(scout.capabilities.multilingual, ModelRating::great);
    EXPECT_EQ(scout.capabilities.speed, ModelRating::fair);
    EXPECT_EQ(scout.tags, (std::vector<ModelTag>{ModelTag::powerful, ModelTag::isNew}));
    EXPECT_EQ(scout.huggingFaceRepo, "bartowski/meta-llama_Llama-4-Scout-17B-16E-Instruct-GGUF");
    EXPECT_EQ(LocalModelManager::builtInCatalog("someone")[1].huggingFaceRepo, "someone/Phi-4-mini-instruct-GGUF");
    EXPECT_NE(catalog[2].description.find("The go-to choice for 16GB+ computers."), std::string::npos);
}

TEST_F(CatalogTest, RecommendsTheBestLocalModelThatLeavesSixGigabytesFree)
{
    const auto catalog = LocalModelManager::builtInCatalog();
    const std::pair<int64_t, std::optional<std::string>> cases[] = {
        {6, std::nullopt},
        {9, std::nullopt},
        {10, "phi-4-mini-q4"},
        {16, "phi-4-mini-q4"},
        {17, "phi-4-mini-q4"},
        {18, "phi-4-q4"},
        {32, "phi-4-q4"},
        {64, "phi-4-q4"},
        {128, "phi-4-q4"},
    };
    for (const auto& [ram, expected] : cases) {
        SCOPED_TRACE(ram);
        const auto recommended = LocalModelManager::recommendedModel(catalog, ram);
        EXPECT_EQ(recommended ? std::optional(recommended->id) : std::nullopt, expected);
    }
    EXPECT_EQ(LocalModelManager::recommendedModel({catalog[0]}, 128), std::nullopt) << "the cloud model is never recommended";
}

TEST_F(CatalogTest, SortOrdersAndTheTagFilter)
{
    auto manager = makeManager();
    const std::pair<ModelSortOption, std::vector<std::string>> cases[] = {
        {ModelSortOption::recommended,
            {"claude-sonnet", "phi-4-q4", "qwen-2.5-14b-q4", "qwen3-32b-q4", "llama-3.3-70b-q4", "phi-4-mini-q4", "llama-3.1-8b-q4",
                "qwen-2.5-72b-q4", "llama-4-scout-q4", "mistral-7b-q4", "gemma-2-9b-q4", "qwen-2.5-7b-q4"}},
        {ModelSortOption::size,
            {"claude-sonnet", "phi-4-mini-q4", "mistral-7b-q4", "qwen-2.5-7b-q4", "llama-3.1-8b-q4", "gemma-2-9b-q4", "phi-4-q4",
                "qwen-2.5-14b-q4", "qwen3-32b-q4", "llama-3.3-70b-q4", "qwen-2.5-72b-q4", "llama-4-scout-q4"}},
        // Ties (claude-sonnet with every model rated excellent twice) keep catalogue order.
        {ModelSortOption::quality,
            {"claude-sonnet", "phi-4-q4", "qwen3-32b-q4", "llama-3.3-70b-q4", "qwen-2.5-72b-q4", "llama-4-scout-q4", "mistral-7b-q4",
                "qwen-2.5-14b-q4", "phi-4-mini-q4", "llama-3.1-8b-q4", "gemma-2-9b-q4", "qwen-2.5-7b-q4"}},
        {ModelSortOption::speed,
            {"phi-4-mini-q4", "claude-sonnet", "llama-3.1-8b-q4", "mistral-7b-q4", "qwen-2.5-7b-q4", "gemma-2-9b-q4", "phi-4-q4",
                "qwen-2.5-14b-q4", "qwen3-32b-q4", "llama-3.3-70b-q4", "qwen-2.5-72b-q4", "llama-4-scout-q4"}},
        {ModelSortOption::newest,
            {"qwen3-32b-q4", "llama-4-scout-q4", "claude-sonnet", "phi-4-mini-q4", "phi-4-q4", "llama-3.3-70b-q4", "qwen-2.5-14b-q4",
                "qwen-2.5-7b-q4", "gemma-2-9b-q4", "qwen-2.5-72b-q4", "llama-3.1-8b-q4", "mistral-7b-q4"}},
    };
    for (const auto& [option, expected] : cases) {
        SCOPED_TRACE(std::string(rawValue(option)));
        manager->setSortBy(option);
        EXPECT_EQ(ids(manager->filteredModels()), expected);
    }

    manager->setFilterTag(ModelTag::isNew);
    for (const auto option : {ModelSortOption::recommended, ModelSortOption::newest}) {
        manager->setSortBy(option);
        EXPECT_EQ(ids(manager->filteredModels()), (std::vector<std::string>{"qwen3-32b-q4", "llama-4-scout-q4"}));
    }
    // The list's controls reach it by their labels.
    manager->setSortByRaw("Smallest First");
    EXPECT_EQ(manager->sortBy(), ModelSortOption::size);
    manager->setSortByRaw("smallest first");
    EXPECT_EQ(manager->sortBy(), ModelSortOption::size);
    manager->setFilterTagRaw("");
    EXPECT_EQ(manager->filterTag(), std::nullopt);
    EXPECT_EQ(manager->filteredModels().size(), 12u);
}

TEST_F(CatalogTest, RatingsAndTagsFromRawValues)
{
    const std::pair<int, std::optional<ModelRating>> ratings[] = {
        {0, std::nullopt}, {1, ModelRating::poor}, {3, ModelRating::good}, {5, ModelRating::excellent}, {6, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [raw, rating] : ratings)
        EXPECT_EQ(modelRatingFromRawValue(raw), rating) << raw;
    EXPECT_LT(ModelRating::poor, ModelRating::fair);
    EXPECT_LT(ModelRating::great, ModelRating::excellent);

    for (const ModelTag tag : platform::allCases<ModelTag>)
        EXPECT_EQ(platform::fromRawValue<ModelTag>(rawValue(tag)), tag);
    EXPECT_EQ(rawValue(ModelTag::isNew), "New");
    EXPECT_EQ(platform::fromRawValue<ModelTag>("recommended"), std::nullopt);
    EXPECT_EQ(platform::fromRawValue<ModelTag>("Recommended"), ModelTag::recommended);
    EXPECT_EQ(color(ModelTag::recommended), VondrelColors::mint());
    EXPECT_EQ(color(ModelTag::small), VondrelColors::sky());
    EXPECT_EQ(color(ModelTag::isNew), VondrelColors::tomato());
    EXPECT_EQ(color(ModelTag::cloud), VondrelColors::lavender());

    for (const ModelSortOption option : platform::allCases<ModelSortOption>)
        EXPECT_EQ(platform::fromRawValue<ModelSortOption>(rawValue(option)), option);
    EXPECT_EQ(rawValue(ModelSortOption::quality), "Highest Quality");
}

TEST_F(CatalogTest, HardwareFromTheSystemsTexts)
{
    const std::string x86Memory = "MemTotal:       16318412 kB\nMemFree:         1021220 kB\n";
    const std::string x86Processors = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-1165G7 @ 2.80GHz\n"
                                      "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-1165G7 @ 2.80GHz\n";
    const std::string armMemory = "MemTotal:        8039636 kB\nMemAvailable:    6000000 kB\n";
    const std::string armProcessors = "processor\t: 0\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd evtstrm\nCPU implementer\t: 0x41\n";
    struct Case {
        std::string meminfo, cpuinfo, machine;
        std::optional<uint64_t> freeBytes;
        MacHardwareInfo expected;
    };
    const Case cases[] = {
        {x86Memory, x86Processors, "x86_64", uint64_t(250) << 30,
            {"Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", 16, 250, 16}},
        // No model name on ARM: the machine type stands in. Free space rounds down.
        {armMemory, armProcessors, "aarch64", (uint64_t(3) << 30) - 1, {"aarch64", 8, 2, 16}},
        // Unreadable texts and an unreadable file system.
        {"", "", "riscv64", std::nullopt, {"riscv64", 0, 0, 16}},
        {"MemTotal: 1048576 kB\n", "model name\t: Xeon Ultra 9\n", "x86_64", 0, {"Xeon Ultra 9", 1, 0, 32}},
        {"MemTotal: 1048577 kB\n", "model name\t: ultra Pro Max\n", "x86_64", 0, {"ultra Pro Max", 2, 0, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        EXPECT_EQ(MacHardwareInfo::fromSystem(c.meminfo, c.cpuinfo, c.machine, c.freeBytes), c.expected);
    }

    const auto here = MacHardwareInfo::detect();
    EXPECT_GT(here.totalRAMGB, 0);
    EXPECT_FALSE(here.chipName.empty());
    EXPECT_EQ(here.chipName.find("Apple"), std::string::npos);
    EXPECT_TRUE(MacHardwareInfo::freeDiskBytes(data.folder / "not" / "yet") > uint64_t(0)) << "read on the nearest existing folder";
}
