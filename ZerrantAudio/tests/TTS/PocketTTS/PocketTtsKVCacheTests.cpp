/*
 * Checks the state that PocketTTS carries between model runs: the per-layer key/value caches with
 * their positions, and the Mimi decoder's named tensors. Caches are built from voice snapshots or
 * by prefilling through the tiny pack's conditioning model, then read back cell by cell. Mimi
 * state is loaded from the pack's constants and advanced by one decoder step. Refused input is
 * compared by its full message, so a change of wording fails here too.
 */
#include "PocketTtsFixtures.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsKVCache.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiState.h"

#include "Platform/Files/AtomicFile.h"

using namespace zerrant;
using namespace zerrant::testsupport;
namespace synth = zerrant::PocketTtsSynthesizer;

namespace {

// Turns the outcome into text: the message of a std::exception, or an empty string when the call
// returns. A row whose expected error is "" therefore demands success.
std::string refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// One position takes 2048 floats: two halves of 16 x 64 = 1024 each. The buffer covers seqLen
// positions, not the full 512, and every layer gets the same offset, which need not match seqLen.
std::vector<PocketTtsVoiceCacheSnapshot::LayerCache> snapshotLayers(size_t layers, int64_t seqLen, int64_t offset)
{
    return std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>(layers, {std::vector<float>(size_t(seqLen) * 2048, 1.0f), offset});
}

} // namespace

TEST(PocketTtsKVCache, StatesFromSnapshots)
{
    // Each failing row breaks one rule and keeps the others, so the message shows which check
    // fired. Two positions need 2 * 2048 = 4096 floats. Offsets 0 and 512 are both accepted, even
    // with a seqLen of 2, so the offset is bounded by the capacity and not by the snapshot's
    // length. Layers are numbered from 0 in the messages.
    const struct {
        const char* what;
        std::vector<PocketTtsVoiceCacheSnapshot::LayerCache> layers;
        int64_t seqLen;
        std::string error;
    } rows[] = {
        {"512 positions", snapshotLayers(2, 512, 125), 512, ""},
        {"513 positions", snapshotLayers(2, 513, 1), 513, "Processing failed: voice snapshot seqLen 513 exceeds model capacity 512"},
        {"a layer fewer", snapshotLayers(1, 2, 1), 2, "Processing failed: voice snapshot layer count 1 != model layer count 2"},
        {"a float short", {{std::vector<float>(4096, 1.0f), 0}, {std::vector<float>(4095, 1.0f), 0}}, 2,
            "Processing failed: voice snapshot layer 1 has 4095 floats, expected 4096"},
        {"offset 0", snapshotLayers(2, 2, 0), 2, ""},
        {"offset 512", snapshotLayers(2, 2, 512), 2, ""},
        {"negative offset", snapshotLayers(2, 2, -1), 2, "Processing failed: voice snapshot layer 0 offset -1 is outside 0 to 512"},
        {"offset past the cache", snapshotLayers(2, 2, 513), 2, "Processing failed: voice snapshot layer 0 offset 513 is outside 0 to 512"},
        {"one layer's offset", {{std::vector<float>(4096, 1.0f), 2}, {std::vector<float>(4096, 1.0f), INT64_MIN}}, 2,
            "Processing failed: voice snapshot layer 1 offset -9223372036854775808 is outside 0 to 512"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(refusal([&] { synth::kvCacheState(row.layers, row.seqLen, 2); }), row.error);
    }
    // Marks the second half of layer 0 with 2.0, starting at float 3 * 1024 = 3072. In the
    // 512-position cache, that half has to move to float 512 * 1024 = 524288. A flat copy would
    // leave a 2.0 at {0, 0, 3, 0, 0}, which is float 3072 of the result; the test expects 0 there
    // and in the other unused positions.
    auto layers = snapshotLayers(2, 3, 125);
    for (size_t i = 0; i < 3 * 1024; ++i)
        layers[0].cache[3 * 1024 + i] = 2.0f;
    const auto state = synth::kvCacheState(layers, 3, 2);
    EXPECT_EQ(state.positions[0].value(0), 125.0);
    const auto& cache = state.caches[0];
    EXPECT_EQ(cache.shape(), (std::vector<int64_t> {2, 1, 512, 16, 64}));
    EXPECT_EQ(cache.value({0, 0, 2, 15, 63}), 1.0);
    EXPECT_EQ(cache.value({0, 0, 3, 0, 0}), 0.0);
    EXPECT_EQ(cache.value({1, 0, 2, 15, 63}), 2.0);
    EXPECT_EQ(cache.value({1, 0, 3, 0, 0}), 0.0);

    // Writing to the copy must leave the source alone, for caches and positions both, so the
    // arrays cannot share storage.
    auto copy = synth::copyKVCacheState(state);
    copy.caches[0].setValue(0, 9.0);
    copy.positions[1].setValue(0, 7.0);
    EXPECT_EQ(state.caches[0].value(0), 1.0);
    EXPECT_EQ(state.positions[1].value(0), 125.0);

    // Starting at value 1, a run of 1024 ends at 1025, one past the input's end.
    EXPECT_EQ(refusal([] { synth::makeConditioningArray(std::vector<float>(1024), 1, 1024); }),
        "Processing failed: conditioning needs values 1 to 1025 of 1024");
}

TEST_F(PocketLocalPackTest, VoicePrefill)
{
    auto& loaded = loadedStore();
    const auto contents = loaded.contents();
    const auto& cond = *contents.condStep;
    const auto& keys = *contents.condLayerKeys;
    const std::optional<std::vector<float>> bos(std::vector<float>(1024, 0.25f));
    std::vector<float> prompt(2 * 1024, 0.5f);
    // The expected position counts filled slots: one for bos plus two prompt frames gives 3, while
    // a snapshot brings its own offset of 4. The snapshot row has a prompt length of 3 and no
    // prompt values, which would be refused if the prompt were looked at. In the last row, 3 *
    // 1024 = 3072 values are needed and 2048 are there.
    const struct {
        const char* what;
        PocketTtsVoiceData voice;
        std::optional<std::vector<float>> bosBeforeVoice;
        std::string error;
        double position;
    } rows[] = {
        {"a snapshot needs no prompt or bos", {{}, 3, PocketTtsVoiceCacheSnapshot {snapshotLayers(6, 4, 4), 4}}, std::nullopt, "", 4},
        {"no prompt needs no bos", {{}, 0, std::nullopt}, std::nullopt, "", 0},
        {"a prompt and bos", {prompt, 2, std::nullopt}, bos, "", 3},
        {"a prompt without bos", {prompt, 2, std::nullopt}, std::nullopt,
            "Processing failed: PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the language pack to "
            "get constants_bin/bos_before_voice.bin.", 0},
        {"a short bos", {prompt, 2, std::nullopt}, std::vector<float>(1023), "Processing failed: bos_before_voice has 1023 floats, expected 1024", 0},
        {"a length past the prompt", {prompt, 3, std::nullopt}, bos,
            "Processing failed: voice prompt holds 2048 values, fewer than 3 frames of 1024", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::optional<synth::KVCacheState> state;
        EXPECT_EQ(refusal([&] { state = synth::prefillVoice(row.voice, row.bosBeforeVoice, cond, keys); }), row.error);
        // A refused call never assigns the state, so the position in the failing rows goes
        // unchecked.
        if (state) {
            EXPECT_EQ(synth::cachePosition(*state), row.position);
        }
    }
    // The cache order: bos_before_voice, the prompt frames, then the text rows.
    auto state = synth::prefillKVCache({prompt, 2, std::nullopt}, {std::vector<float>(1024, 7.0f)}, bos, cond, keys);
    // The three inputs hold different constants, and the tiny model leaves them visible in the
    // cache: slot 0 is bos, slots 1 and 2 the prompt, slot 3 the text row. Hence position 1 + 2 +
    // 1 = 4 in each of the six layers.
    for (int layer = 0; layer < 6; ++layer) {
        EXPECT_EQ(state.positions[size_t(layer)].value(0), 4.0);
        const auto& cache = state.caches[size_t(layer)];
        EXPECT_EQ(cache.value({0, 0, 0, 3, 3}), 0.25);
        EXPECT_EQ(cache.value({0, 0, 2, 3, 3}), 0.5);
        EXPECT_EQ(cache.value({0, 0, 3, 3, 3}), 7.0);
    }
}

TEST_F(PocketLocalPackTest, MimiInitialStateAndStep)
{
    auto& loaded = loadedStore();
    const auto contents = loaded.contents();
    const auto folder = packDirectory() / "constants_bin" / "mimi_init_state";
    platform::writeFileAtomically(folder / "conv0_prev.bin", std::string(7 * 4, '\0'));
    auto shapes = contents.mimiKeys->stateShapes;
    // A shape with a zero dimension has to load as a tensor of no elements rather than fail.
    shapes["empty_state"] = {0, 4};
    auto state = synth::loadMimiInitialState(packDirectory(), shapes);
    EXPECT_EQ(state.tensors.at("res0_conv0_prev").value(0), 100.0);
    EXPECT_EQ(state.tensors.at("conv0_prev").value(0), 0.0); // one float short: zeros
    EXPECT_EQ(state.tensors.at("empty_state").count(), 0);

    const std::vector<float> latent(32, 0.5f);
    // The step updates the state in place: conv0_prev goes from 0 to 1 and res0_conv0_prev from
    // 100 to 101. A caller must pass the same state on to the next step.
    const auto samples = synth::runMimiDecoderStep(latent, state, *contents.mimiDecoder, contents.mimiKeys->audioOutput,
        contents.mimiKeys->stateMapping);
    ASSERT_EQ(samples.size(), 1920u);
    EXPECT_EQ(samples.front(), 0.5f);
    EXPECT_EQ(state.tensors.at("attn0_offset").value(0), 1.0);
    EXPECT_EQ(state.tensors.at("conv0_prev").value(0), 1.0);
    EXPECT_EQ(state.tensors.at("res0_conv0_prev").value(0), 101.0);

    state.tensors.erase("conv0_prev");
    EXPECT_EQ(refusal([&] {
        synth::runMimiDecoderStep(latent, state, *contents.mimiDecoder, contents.mimiKeys->audioOutput, contents.mimiKeys->stateMapping);
    }),
        "Processing failed: Mimi state missing tensor 'conv0_prev'");
    // Loads a complete state again, since the erased tensor would otherwise be reported before the
    // bad mapping below is reached.
    state = synth::loadMimiInitialState(packDirectory(), contents.mimiKeys->stateShapes);
    auto mapping = contents.mimiKeys->stateMapping;
    mapping.push_back({"attn0_offset", "var_missing"});
    EXPECT_EQ(refusal([&] { synth::runMimiDecoderStep(latent, state, *contents.mimiDecoder, contents.mimiKeys->audioOutput, mapping); }),
        "Processing failed: Missing Mimi state output: var_missing (for attn0_offset)");
}
