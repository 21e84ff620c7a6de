/*
 * Checks what the onboarding gate is given for a catalogue and a machine: the local models on
 * offer, the memory read, and the recommended tier and model. Small builders supply a made-up
 * catalogue and a machine described by system text, so the picks can be worked out by hand. The
 * last test runs the same step on the built-in catalogue.
 */
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Onboarding/OnboardingGateInputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vondrel {
namespace {

using T = ModelTag;

// Derives the remaining fields from the id and the memory figure, so expected values follow by
// rule: 3 gives "3B", 1.5 GB to download and 3 GB of memory.
LocalModel model(std::string id, int64_t ram, std::vector<ModelTag> tags, ModelRating summarization = ModelRating::good,
    bool cloud = false)
{
    LocalModel m;
    m.id = id;
    m.name = "Name of " + id;
    m.provider = "Maker of " + id;
    m.parameterCount = std::to_string(ram) + "B";
    m.downloadSizeGB = double(ram) / 2;
    m.ramRequiredGB = ram;
    m.capabilities.summarization = summarization;
    m.tags = std::move(tags);
    m.isCloudModel = cloud;
    return m;
}

// A machine as the system describes it: memory in kB as /proc/meminfo has it.
MacHardwareInfo machine(uint64_t memTotalKB)
{
    return MacHardwareInfo::fromSystem("MemTotal:       " + std::to_string(memTotalKB) + " kB\nMemFree: 1 kB\n",
        "processor\t: 0\nmodel name\t: Test CPU 9000\n", "x86_64", std::nullopt);
}

const std::vector<LocalModel>& catalog()
{
    // The cloud entry must stay first, since a test takes it with front(). The others vary tags,
    // rating and memory separately, so that each rule has an entry that tells it apart.
    static const std::vector<LocalModel> models{
        model("cloud", 0, {T::recommended, T::fast, T::balanced, T::cloud}, ModelRating::excellent, true),
        model("quick", 2, {T::recommended, T::fast, T::small}),
        model("plain-fast", 2, {T::fast}, ModelRating::great),
        model("both", 3, {T::recommended, T::fast, T::balanced}),
        model("plain-balanced", 8, {T::balanced}),
        model("quality", 10, {T::recommended, T::balanced}, ModelRating::excellent),
    };
    return models;
}

TEST(OnboardingGateInputsTests, OptionsLeaveOutTheCloudAndCarryTheFlags)
{
    const auto inputs = OnboardingGateInputs::make(catalog(), machine(16 * 1024 * 1024));
    // A pick flag needs the recommended tag as well as the fast or balanced one: plain-fast has
    // only fast and gets neither flag, while both has all three tags and gets the two.
    const std::vector<OnboardingModelOption> expected{
        {"quick", "Name of quick", "Maker of quick", "2B", 1, 2, true, false},
        {"plain-fast", "Name of plain-fast", "Maker of plain-fast", "2B", 1, 2, false, false},
        {"both", "Name of both", "Maker of both", "3B", 1.5, 3, true, true},
        {"plain-balanced", "Name of plain-balanced", "Maker of plain-balanced", "8B", 4, 8, false, false},
        {"quality", "Name of quality", "Maker of quality", "10B", 5, 10, false, true},
    };
    EXPECT_EQ(inputs.localModels, expected);
    EXPECT_EQ(inputs.hardwareChipName, "Test CPU 9000");
}

TEST(OnboardingGateInputsTests, PicksByMemory)
{
    struct Case {
        std::string name;
        uint64_t memTotalKB;
        int64_t ramGB;
        TranscriptionTier tier;
        std::string modelID;
    };
    // Memory is given in kB, so 16,357,000 / 1,048,576 is about 15.6 and reads as 16. The
    // recommended tag does not decide the pick: at 8 GB, quick and plain-fast both need 2, and
    // plain-fast wins on its higher rating.
    const std::vector<Case> cases{
        // Budget 1 GB: nothing fits, the fixed fallback is offered.
        {"7 GB", 7 * 1024 * 1024, 7, TranscriptionTier::fast, "phi-4-mini-q4"},
        // 7.6 GiB reads as 8; budget 2: the better summariser of the two.
        {"8 GB", 8'000'000, 8, TranscriptionTier::balanced, "plain-fast"},
        {"15 GB", 15 * 1024 * 1024, 15, TranscriptionTier::balanced, "plain-fast"},
        // A 16 GB machine reads 15.6 GiB; budget 10: the excellent one fits.
        {"16 GB", 16'357'000, 16, TranscriptionTier::best, "quality"},
        {"4 GB", 4 * 1024 * 1024, 4, TranscriptionTier::fast, "phi-4-mini-q4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto inputs = OnboardingGateInputs::make(catalog(), machine(c.memTotalKB));
        EXPECT_EQ(inputs.hardwareRAMGB, c.ramGB);
        EXPECT_EQ(inputs.recommendedTranscriptionTier, c.tier);
        EXPECT_EQ(inputs.recommendedModelID, c.modelID);
    }
}

// The cloud model fits any budget and rates best, yet is never the pick.
TEST(OnboardingGateInputsTests, CloudIsNeverRecommended)
{
    const std::vector<LocalModel> onlyCloud{catalog().front()};
    const auto inputs = OnboardingGateInputs::make(onlyCloud, machine(64 * 1024 * 1024));
    EXPECT_TRUE(inputs.localModels.empty());
    // The fallback id is returned even though the list of options is empty, so it need not be
    // among them.
    EXPECT_EQ(inputs.recommendedModelID, "phi-4-mini-q4");
}

TEST(OnboardingGateInputsTests, BuiltInCatalogue)
{
    const auto catalogue = LocalModelManager::builtInCatalog();
    const auto inputs = OnboardingGateInputs::make(catalogue, machine(8 * 1024 * 1024));
    // Exactly one entry, the cloud model, is left out. Asserted before front() is used below,
    // which needs a list that is not empty.
    ASSERT_EQ(inputs.localModels.size(), catalogue.size() - 1);
    for (const auto& option : inputs.localModels)
        EXPECT_NE(option.id, kCloudModelID);
    // Recommended and fast, not balanced.
    EXPECT_EQ(inputs.localModels.front().id, "phi-4-mini-q4");
    EXPECT_TRUE(inputs.localModels.front().isRecommendedFast);
    EXPECT_FALSE(inputs.localModels.front().isRecommendedQuality);
}

} // namespace
} // namespace vondrel
