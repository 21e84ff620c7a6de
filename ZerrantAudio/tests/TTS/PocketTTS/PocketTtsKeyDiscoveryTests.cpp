/*
 * Checks how model outputs with generated names are matched to their roles. Layer keys are found
 * by shape, then ordered by the numbers in their names, so that cache and position lists line up
 * with the layers. Mimi state inputs are paired with outputs by equal name first and by shape
 * after that. The descriptions are built in memory, so no model is loaded, and they list features
 * out of order to prove that the result doesn't follow declaration order.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiKeys.h"

#include "Platform/ML/ModelDescription.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

using namespace zerrant;
using platform::FeatureDescription;
using platform::MultiArrayDataType;

namespace {

// These two shapes are what marks an output as a cache or a position; the tests vary the names
// freely around them.
const std::vector<int64_t> cache {2, 1, 512, 16, 64};
const std::vector<int64_t> position {1};

platform::ModelDescription outputs(const std::vector<std::pair<std::string, std::vector<int64_t>>>& features)
{
    platform::ModelDescription description;
    for (const auto& [name, shape] : features)
        description.outputs.push_back(FeatureDescription::multiArray(name, MultiArrayDataType::float32, shape));
    // Every description also gets an output without an array shape, which discovery has to pass
    // over without counting or failing.
    description.outputs.push_back(FeatureDescription::scalar("no_shape", platform::FeatureType::float64));
    return description;
}

} // namespace

TEST(PocketTtsLayerKeys, OrdersOutputsByLayerIndexAndTrailingNumber)
{
    // Cache names give layers 0, 1 and 2 for the numbers 1, 3 and 5. Positions sort by value, 169
    // before 339, and "pos", which has no number, comes last. The transformer and eos shapes are
    // present but stay unset because the flowlm flag is false.
    const auto keys = PocketTtsLayerKeys::discover(outputs({{"new_cache_5_x", cache}, {"var_339", position}, {"new_cache_1_x", cache},
                                                               {"var_169", position}, {"new_cache_3_x", cache}, {"pos", position},
                                                               {"out", {1, 1, 1024}}, {"eos", {1, 1, 1}}}),
        false, 3, "cond_step");
    EXPECT_EQ(keys.cacheKeys, (std::vector<std::string> {"new_cache_1_x", "new_cache_3_x", "new_cache_5_x"}));
    EXPECT_EQ(keys.positionKeys, (std::vector<std::string> {"var_169", "var_339", "pos"}));
    EXPECT_FALSE(keys.transformerOut);
    EXPECT_FALSE(keys.eosLogit);

    // Covers ties and missing numbers. new_cache_1_b and new_cache_2_a both belong to layer 0, and
    // the name decides between them; "cache" has no layer index and goes last. Among positions,
    // var_007 leads with 7, then "a" and "z" follow in name order although "z" was listed first.
    const auto flowlm = PocketTtsLayerKeys::discover(outputs({{"new_cache_2_a", cache}, {"new_cache_1_b", cache}, {"cache", cache},
                                                                 {"z", position}, {"var_007", position}, {"a", position},
                                                                 {"out", {1, 1, 1024}}, {"eos", {1, 1, 1}}}),
        true, 3, "flowlm_step");
    EXPECT_EQ(flowlm.cacheKeys, (std::vector<std::string> {"new_cache_1_b", "new_cache_2_a", "cache"}));
    EXPECT_EQ(flowlm.positionKeys, (std::vector<std::string> {"var_007", "a", "z"}));
    EXPECT_EQ(flowlm.transformerOut, "out");
    EXPECT_EQ(flowlm.eosLogit, "eos");
}

TEST(PocketTtsLayerKeys, NameNumbers)
{
    // The layer index follows (N - 1) / 2 in whole numbers, so 1 and 2 share layer 0, 3 gives 1,
    // and 0 still gives 0. It needs the new_cache_ prefix and something after the number:
    // new_cache_12 has no layer, but a trailing 12. Leading zeros are dropped. A digit outside
    // ASCII is no number, and twenty nines exceed int64_t, which yields no value instead of a
    // wrapped one.
    const struct {
        const char* name;
        std::optional<int64_t> layer;
        std::optional<int64_t> trailing;
    } rows[] = {
        {"new_cache_1_a", 0, std::nullopt}, {"new_cache_2_a", 0, std::nullopt}, {"new_cache_3_b", 1, std::nullopt},
        {"new_cache_0_a", 0, std::nullopt}, {"new_cache_12", std::nullopt, 12}, {"new_cache__a", std::nullopt, std::nullopt},
        {"new_cache_x_a", std::nullopt, std::nullopt}, {"cache_5_a", std::nullopt, std::nullopt}, {"var_169", std::nullopt, 169},
        {"var_007", std::nullopt, 7}, {"var_\u0663", std::nullopt, std::nullopt}, {"var_99999999999999999999", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(cacheLayerIndex(row.name), row.layer) << row.name;
        EXPECT_EQ(trailingNumber(row.name), row.trailing) << row.name;
    }
}

TEST(PocketTtsLayerKeys, DiscoveryErrors)
{
    using Error = PocketTtsLayerKeys::DiscoveryError;
    // Catches the discovery error alone and returns its message, or an empty string when discovery
    // succeeds.
    auto fault = [](const platform::ModelDescription& description, bool flowlm, const char* name) {
        auto error = platform::testsupport::thrownError<Error>([&] { PocketTtsLayerKeys::discover(description, flowlm, 6, name); });
        return error ? std::string(error->what()) : std::string();
    };
    std::vector<std::pair<std::string, std::vector<int64_t>>> six;
    // Caches and positions alternate, which the edits below depend on: pop_back() drops one
    // position, while erasing the first four entries drops two caches and two positions. The odd
    // numbers 1 to 11 give layers 0 to 5.
    for (int i = 0; i < 6; ++i) {
        six.push_back({"new_cache_" + std::to_string(2 * i + 1) + "_a", cache});
        six.push_back({"var_" + std::to_string(i), position});
    }
    auto fivePositions = six;
    fivePositions.pop_back();
    auto fourCaches = six;
    fourCaches.erase(fourCaches.begin(), fourCaches.begin() + 4);
    auto withTransformer = six;
    withTransformer.push_back({"t", {1, 1, 1024}});
    EXPECT_EQ(fault(outputs(fourCaches), false, "cond_step"), "PocketTTS layer-key discovery on cond_step: expected 6 cache outputs, found 4");
    // This description lacks the transformer and eos outputs as well, so the expected message also
    // fixes the order of checks: position count before flowlm outputs.
    EXPECT_EQ(fault(outputs(fivePositions), true, "flowlm_step"), "PocketTTS layer-key discovery on flowlm_step: 6 cache outputs but 5 position outputs");
    // The added output is called "t" and still counts as the transformer, so its shape [1, 1,
    // 1024] is what identifies it.
    EXPECT_EQ(fault(outputs(withTransformer), true, "flowlm_step"), "PocketTTS flowlm_step missing flowlm outputs (transformer=true, eos=false)");
    EXPECT_EQ(fault(outputs(six), false, "cond_step"), "");
    EXPECT_EQ(fault(platform::ModelDescription {}, false, "cond_step"), "PocketTTS layer-key discovery on cond_step: expected 6 cache outputs, found 0");
}

TEST(PocketTtsMimiKeys, MapsStatesByNameThenShapeInTheFixedOrder)
{
    platform::ModelDescription description;
    description.inputs = {FeatureDescription::multiArray("latent", MultiArrayDataType::float32, {1, 32}),
        FeatureDescription::multiArray("res0_conv0_prev", MultiArrayDataType::float32, {1, 4, 2}),
        FeatureDescription::multiArray("conv0_prev", MultiArrayDataType::float32, {1, 4, 2}),
        FeatureDescription::multiArray("attn0_cache", MultiArrayDataType::float32, {2, 8}),
        FeatureDescription::multiArray("extra_state", MultiArrayDataType::float32, {3})};
    description.outputs = {FeatureDescription::multiArray("var_20", MultiArrayDataType::float32, {1, 4, 2}),
        FeatureDescription::multiArray("audio", MultiArrayDataType::float16, {1, 1, 1920}),
        FeatureDescription::multiArray("attn0_cache", MultiArrayDataType::float32, {5}),
        FeatureDescription::multiArray("var_7", MultiArrayDataType::float32, {1, 4, 2}),
        FeatureDescription::multiArray("var_99", MultiArrayDataType::float32, {1, 4, 2})};
    const auto keys = PocketTtsMimiKeys::discover(description);
    EXPECT_EQ(keys.audioOutput, "audio");
    // attn0_cache pairs by name even though the shapes differ, [2, 8] against [5]. The other two
    // states share a shape and take the outputs in numeric order, var_7 before var_20, leaving
    // var_99 over. conv0_prev is served first although res0_conv0_prev is the earlier input.
    EXPECT_EQ(keys.stateMapping, (std::vector<PocketTtsMimiKeys::StateMapping> {{"attn0_cache", "attn0_cache"}, {"conv0_prev", "var_7"},
                                     {"res0_conv0_prev", "var_20"}}));
    // Shapes are kept for the four inputs other than latent, including extra_state, which has no
    // place in the mapping.
    EXPECT_EQ(keys.stateShapes.size(), 4u);
    EXPECT_EQ(keys.stateShapes.at("extra_state"), std::vector<int64_t> {3});

    auto unmatched = description;
    // Leaves var_20 as the one output of shape [1, 4, 2]. conv0_prev takes it, and since an output
    // serves a single state, res0_conv0_prev is the one reported.
    unmatched.outputs.erase(unmatched.outputs.begin() + 3, unmatched.outputs.end());
    auto error = platform::testsupport::thrownError<PocketTtsMimiKeys::DiscoveryError>([&] { PocketTtsMimiKeys::discover(unmatched); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "PocketTTS Mimi decoder: no output of shape [1, 4, 2] for state input 'res0_conv0_prev'");
    auto silent = description;
    // Index 1 is the audio output; the state outputs remain, so the missing audio is what gets
    // reported.
    silent.outputs.erase(silent.outputs.begin() + 1);
    error = platform::testsupport::thrownError<PocketTtsMimiKeys::DiscoveryError>([&] { PocketTtsMimiKeys::discover(silent); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output");
}
