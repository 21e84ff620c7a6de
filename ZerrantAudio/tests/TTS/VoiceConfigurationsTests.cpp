/*
 * Checks which Magpie and Supertonic-3 constants are accepted, which are refused, and how a
 * configuration is summed up in one line. Each row of a table pairs the verdict on one
 * configuration with the exact error text, or with nullopt where the constants are valid, and a
 * single shared call compares them all. The configurations are built in memory from their defaults
 * with a few fields changed, so a row shows the effect of those fields alone.
 */
#include "../Shared/ConfigurationVerdict.h"

#include "ZerrantAudio/TTS/Magpie/MagpieModelConfig.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zerrant::VoiceConfigurationsTesting {
namespace {

using ConfigurationTesting::verdictOf;

TEST(VoiceConfigurations, ValidateRefusesWithTheEnginesErrorAndDescribeNamesTheKeyFields)
{
    using Magpie = MagpieModelConfig;
    using Supertonic = Supertonic3Config;
    // Limits that depend on another field are probed at the first bad value: with 2024 codes per
    // codebook the last valid end code is 2023, and a speaker context of 512 would fill a cache of
    // 512. The size check works on a product, 512 × 12 × 2^20 = 6442450944, which passes 32 bits
    // although each factor fits. Where two Supertonic fields are bad, the error names just the
    // first in file order.
    const ConfigurationTesting::VerdictCase cases[] = {
        {"Magpie defaults", verdictOf(Magpie{}), std::nullopt},
        {"Magpie codebooks past the local transformer", verdictOf(Magpie{.numCodebooks = 11}),
            R"-(invalidConstants("Magpie constants invalid: num_codebooks=11 (must be 1 to 10)"))-"},
        {"Magpie no decoder layers", verdictOf(Magpie{.numDecoderLayers = 0}),
            R"-(invalidConstants("Magpie constants invalid: num_decoder_layers=0 (must be 1 to 12)"))-"},
        {"Magpie no head width", verdictOf(Magpie{.headDim = 0}),
            R"-(invalidConstants("Magpie constants invalid: head_dim=0 (must be positive)"))-"},
        {"Magpie end code past the codebook", verdictOf(Magpie{.audioEosId = 2024}),
            R"-(invalidConstants("Magpie constants invalid: audio_eos_id=2024 (must be 0 to 2023)"))-"},
        {"Magpie speaker context filling the cache", verdictOf(Magpie{.speakerContextLength = 512}),
            R"-(invalidConstants("Magpie constants invalid: speaker_context_length=512 (must be 0 to 511)"))-"},
        {"Magpie caches beyond 32 bits", verdictOf(Magpie{.headDim = 1 << 20}),
            R"-(invalidConstants("Magpie constants invalid: max_cache_length × num_heads × head_dim too large"))-"},
        {"Supertonic defaults", verdictOf(Supertonic::defaults()), std::nullopt},
        {"Supertonic the highest bounds", verdictOf(Supertonic{.ae = {.sampleRate = Supertonic::maximumSampleRate}, .ttl = {.latentDim = Supertonic::maximumSize}}),
            std::nullopt},
        {"Supertonic no sample rate", verdictOf(Supertonic{.ae = {.sampleRate = 0}}),
            R"-(configLoadFailed("Supertonic3 tts.json load failed: "sample_rate" must be from 1 to 384000, not 0."))-"},
        {"Supertonic negative chunk size", verdictOf(Supertonic{.ae = {.baseChunkSize = -512}}),
            R"-(configLoadFailed("Supertonic3 tts.json load failed: "base_chunk_size" must be from 1 to 65536, not -512."))-"},
        {"Supertonic compression past its bound", verdictOf(Supertonic{.ttl = {.chunkCompressFactor = 65537}}),
            R"-(configLoadFailed("Supertonic3 tts.json load failed: "chunk_compress_factor" must be from 1 to 65536, not 65537."))-"},
        {"Supertonic the first of two faults in file order", verdictOf(Supertonic{.ae = {.baseChunkSize = 0}, .ttl = {.latentDim = 0}}),
            R"-(configLoadFailed("Supertonic3 tts.json load failed: "base_chunk_size" must be from 1 to 65536, not 0."))-"},
    };
    ConfigurationTesting::expectVerdicts(cases);

    EXPECT_EQ(Magpie{}.describe(), "d_model=768 num_decoder_layers=12 num_heads=12 head_dim=64 num_codebooks=8 "
                                   "num_codes_per_codebook=2024 max_cache_length=512");
    // The summary prints stored fields and derives none from another: d_model=16 leaves
    // num_heads=12 and head_dim=64 as they were. The outer parentheses keep the comma inside the
    // braces from splitting the macro's arguments.
    EXPECT_EQ((Magpie{.dModel = 16, .numCodebooks = 2}.describe()), "d_model=16 num_decoder_layers=12 num_heads=12 head_dim=64 num_codebooks=2 "
                                                                    "num_codes_per_codebook=2024 max_cache_length=512");
    EXPECT_EQ(Supertonic::defaults().describe(), "sample_rate=44100 base_chunk_size=512 chunk_compress_factor=6 latent_dim=24");
}

} // namespace
} // namespace zerrant::VoiceConfigurationsTesting
