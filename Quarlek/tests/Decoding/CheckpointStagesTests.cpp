/*
 * Runs a speech checkpoint through feature extraction, encoding and text decoding, and checks the
 * results against another set of stages loaded from a TorchScript folder. Both sets pass through
 * one helper written against the stage interfaces, so a difference in results comes from the
 * stages and not from how they were driven. Audio becomes a mel spectrogram, then embeddings,
 * which feed language detection first and greedy decoding second. A second test stays below that
 * loop: it runs a single decoder step twice, changing just the element type of the cache, and
 * compares the returned slices bit for bit.
 */
#include "Quarlek/Testing/WhisperCheckpointFiles.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include "Quarlek/Encoding/AudioEncoder.h"
#include "Quarlek/Encoding/CheckpointAudioEncoder.h"
#include "Quarlek/Encoding/CheckpointFeatureExtractor.h"
#include "Quarlek/Encoding/FeatureExtractor.h"
#include "Quarlek/TextDecoder/CheckpointTextDecoder.h"
#include "Quarlek/TextDecoder/TextDecoder.h"
#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quarlek;
using namespace quarlek::testsupport;
using platform::MultiArray;

namespace {

// Compares element by element in linear order, without looking at shapes. A size mismatch is
// reported as a non-fatal failure, and the loop then covers the common length, so it never reads
// past the shorter array. Two empty arrays give 0.
float largestDifference(const MultiArray& a, const MultiArray& b)
{
    const auto x = a.toVector<float>(), y = b.toVector<float>();
    EXPECT_EQ(x.size(), y.size());
    float largest = 0;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        largest = std::max(largest, std::abs(x[i] - y[i]));
    return largest;
}

// The three stages of the test checkpoint, written to a folder of their own.
struct CheckpointStageSet {
    // Must stay the first member: members are initialised in declaration order, and the
    // checkpoint's initialiser writes into this folder. It is also destroyed last, after the
    // stages that hold the checkpoint.
    platform::TemporaryFolder folder;
    std::shared_ptr<const platform::WhisperCheckpoint> checkpoint
        = platform::WhisperCheckpoint::load(WhisperCheckpointFiles::writeCheckpoint(folder.path()));
    // The mel bin count comes from the checkpoint's own configuration, so features and encoder
    // agree on it. The encoder and decoder below are handed the same loaded checkpoint.
    CheckpointFeatureExtractor mel{checkpoint->config().melBins};
    CheckpointAudioEncoder encoder{checkpoint};
    CheckpointTextDecoder decoder{checkpoint};
};

struct Decoded {
    DecodingResult language, text;
};

// Takes the stages by interface or base class so that both sets run exactly the same calls. The
// embeddings go out through the last parameter, because the caller compares them as well as the
// decoded result.
Decoded decodeWindow(FeatureExtracting& mel, AudioEncoding& encoder, TextDecoder& decoder, const MultiArray& audio,
    std::optional<MultiArray>& embeddings)
{
    const auto tokenizer = whisperTestTokenizer();
    const auto& special = tokenizer->specialTokens();
    // The tokenizer has to be in place before the prefill further down, which throws without one.
    // The multilingual flag makes the prompt carry language and task tokens.
    decoder.setTokenizer(tokenizer);
    decoder.setIsModelMultilingual(true);
    embeddings = encoder.encodeFeatures(*mel.logMelSpectrogram(audio));
    auto inputs = decoder.prepareDecoderInputs({special.startOfTranscriptToken});
    GreedyTokenSampler sampler(0.0f, special.endToken, {});
    Decoded decoded;
    // Detection runs on the same inputs that are decoded afterwards. This works because it leaves
    // the cache length at 0; the prefill then replaces the one-token prompt with the full one for
    // the detected language.
    decoded.language = decoder.detectLanguage(*embeddings, inputs, sampler, {}, 0.0f);
    DecodingOptions options;
    options.language = decoded.language.language;
    // The limit counts prompt steps too. With the four-token prompt the first three steps only
    // feed forced tokens, so 24 steps leave room for at most 21 sampled tokens.
    options.sampleLength = 24;
    options.wordTimestamps = true;
    decoder.prefillDecoderInputs(inputs, options);
    decoded.text = decoder.decodeText(*embeddings, inputs, sampler, options, {});
    return decoded;
}

} // namespace

// The checkpoint's three stages against the TorchScript folder of the same
// weights through the recogniser's own decoding: the same embeddings, the
// same language, the same greedy tokens and the same alignment weights of
// the last step, which word timings are made of.
TEST(CheckpointStages, DecodeAWindowAsTheTorchScriptFolderDoes)
{
    CheckpointStageSet stages;
    auto& checkpointMel = stages.mel;
    auto& checkpointEncoder = stages.encoder;
    auto& checkpointDecoder = stages.decoder;
    EXPECT_EQ(checkpointEncoder.embedSize(), 64);
    EXPECT_EQ(checkpointDecoder.logitsSize(), 51865);
    EXPECT_EQ(checkpointDecoder.kvCacheEmbedDim(), 128);
    EXPECT_EQ(checkpointDecoder.windowSize(), 1500);
    EXPECT_TRUE(checkpointDecoder.supportsWordTimestamps());

    const auto torchScript = WhisperCheckpointFiles::torchScriptFolder();
    FeatureExtractor mel;
    AudioEncoder encoder;
    TextDecoder decoder;
    mel.loadModel(torchScript / "MelSpectrogram.mlmodelc", platform::ComputeUnits::cpuOnly);
    encoder.loadModel(torchScript / "AudioEncoder.mlmodelc", platform::ComputeUnits::cpuOnly);
    decoder.loadModel(torchScript / "TextDecoder.mlmodelc", platform::ComputeUnits::cpuOnly);

    for (const std::string signal : {"tone", "noise"}) {
        SCOPED_TRACE(signal);
        const auto samples = WhisperCheckpointFiles::audio(signal);
        const auto audio = MultiArray::fromValues({480000}, samples);
        std::optional<MultiArray> mine, theirs;
        const auto got = decodeWindow(checkpointMel, checkpointEncoder, checkpointDecoder, audio, mine);
        const auto expected = decodeWindow(mel, encoder, decoder, audio, theirs);
        // Both optionals are dereferenced on the next line, so an empty one has to end the test
        // here.
        ASSERT_TRUE(mine && theirs);
        // Embeddings are floating-point results of two implementations and get a tolerance, while
        // the language and the tokens below must match exactly.
        EXPECT_LT(largestDifference(*mine, *theirs), 1e-4f);
        EXPECT_EQ(got.language.language, expected.language.language);
        // Keeps the token comparison from passing on trivial output. The result includes the four
        // prompt tokens and the closing end of text, so more than six means at least two sampled
        // tokens.
        EXPECT_GT(got.text.tokens.size(), 6u);
        EXPECT_EQ(got.text.tokens, expected.text.tokens);
        EXPECT_NEAR(got.text.avgLogProb, expected.text.avgLogProb, 1e-3);
        ASSERT_TRUE(got.text.cache && got.text.cache->alignmentWeights);
        ASSERT_TRUE(expected.text.cache && expected.text.cache->alignmentWeights);
        EXPECT_LT(largestDifference(*got.text.cache->alignmentWeights, *expected.text.cache->alignmentWeights), 1e-4f);
    }
}

// A step over the recogniser's float16 cache hands back its keys and values
// as float16, each the float32 cache's step value rounded as the cache
// update would round it: the update then copies them unconverted.
TEST(CheckpointStages, AStepOverAHalfCacheHandsBackHalfSlices)
{
    CheckpointStageSet stages;
    // The binding names the members in declaration order, so reordering the struct would silently
    // change what these names refer to. It binds by reference, and the set stays the owner.
    auto& [folder, checkpoint, mel, encoder, decoder] = stages;
    decoder.setTokenizer(whisperTestTokenizer());
    const auto embeddings = encoder.encodeFeatures(
        *mel.logMelSpectrogram(MultiArray::fromValues({480000}, WhisperCheckpointFiles::audio("tone"))));
    const auto inputs = decoder.prepareDecoderInputs({50258});
    // The rest of the test relies on the prepared cache being float16 already; otherwise the half
    // step would not be the recogniser's normal case.
    ASSERT_EQ(inputs.keyCache.dataType(), platform::MultiArrayDataType::float16);
    // Both calls pass the same token, masks and embeddings; only the element type of the two cache
    // arrays differs.
    const auto step = [&](platform::MultiArrayDataType cacheType) {
        return decoder.predictLogits({inputs.inputIds, inputs.cacheLength, inputs.keyCache.converted(cacheType),
            inputs.valueCache.converted(cacheType), inputs.kvCacheUpdateMask, *embeddings, inputs.decoderKeyPaddingMask});
    };
    const auto half = step(platform::MultiArrayDataType::float16);
    const auto single = step(platform::MultiArrayDataType::float32);
    ASSERT_TRUE(half.cache && single.cache);
    // Pointers to the optionals avoid copying the arrays and let one loop body check keys and
    // values alike, including whether they are present at all.
    const std::pair<const std::optional<MultiArray>*, const std::optional<MultiArray>*> slices[] = {
        {&half.cache->keyCache, &single.cache->keyCache}, {&half.cache->valueCache, &single.cache->valueCache}};
    for (const auto& [got, reference] : slices) {
        ASSERT_TRUE(*got && *reference);
        EXPECT_EQ((*got)->dataType(), platform::MultiArrayDataType::float16);
        EXPECT_EQ((*reference)->dataType(), platform::MultiArrayDataType::float32);
        EXPECT_EQ((*got)->shape(), (*reference)->shape());
        // Reads the raw 16-bit patterns by plain index, which relies on the half slice being
        // stored densely and in the order toVector yields the float32 values.
        const auto* bits = static_cast<const uint16_t*>((*got)->dataPointer());
        const auto values = (*reference)->toVector<float>();
        // Mismatches are counted instead of asserted one by one, so a wrong conversion gives a
        // single failure with a number. Comparing bits rather than values demands identical
        // rounding, with no tolerance.
        size_t differing = 0;
        for (size_t i = 0; i < values.size(); ++i)
            differing += bits[i] != platform::floatToHalfBits(values[i]);
        EXPECT_EQ(differing, 0u);
    }
}
