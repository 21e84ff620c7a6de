/*
 * Holds the Whisper checkpoint loader, encoder and decoder against a TorchScript folder of the
 * same weights, and against themselves across float16, float32 and thread counts. Test audio goes
 * through the log-mel front end into encode(), and startWindow() turns the encoding into a window
 * that is stepped token by token. A step returns the keys and values of its own position without
 * storing them, so the caller has to write them into its Cache before the next step. The damage
 * tests edit the files of a freshly written checkpoint and compare the error text. Tests that
 * change the model thread count, a setting shared by the process, put the old one back.
 */
#include "Quarlek/Testing/WhisperCheckpointFiles.h"

#include "Quarlek/Encoding/LogMelSpectrogram.h"

#include "Platform/Concurrency/WorkerTeam.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace quarlek;
using platform::MultiArray;
using platform::WhisperCheckpoint;
using testsupport::WhisperCheckpointFiles;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void editJson(const fs::path& file, const std::function<void(platform::Json&)>& edit)
{
    // The file is read completely before the stream below opens it, since opening for writing
    // empties it.
    auto json = platform::parseJson(readFile(file));
    edit(json);
    std::ofstream(file, std::ios::binary) << platform::writeJson(json);
}

// Rewrites the header of model.safetensors, keeping its data as it is.
void editHeader(const fs::path& folder, const std::function<void(platform::Json&)>& edit)
{
    const auto file = folder / "model.safetensors";
    const auto bytes = readFile(file);
    // A safetensors file begins with the header's length as a 64-bit little-endian number, then
    // that many bytes of JSON, then the tensor data. Copying the eight bytes straight into an
    // integer relies on a little-endian machine, as does writing them back below.
    uint64_t length = 0;
    std::memcpy(&length, bytes.data(), 8);
    auto header = platform::parseJson(bytes.substr(8, length));
    edit(header);
    auto text = platform::writeJson(header);
    // Fills the header with spaces, which JSON permits at its end, up to a multiple of 8. A text
    // of 61 bytes gets 3; the outer remainder makes it 0 rather than 8 for a text of 64.
    text.append((8 - text.size() % 8) % 8, ' ');
    const uint64_t newLength = text.size();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&newLength), 8);
    // The data starts after the old header, so the old length is used here. Offsets in the header
    // count from the start of the data, which is why they stay right when the header changes its
    // size.
    out << text << bytes.substr(8 + length);
}

// Unequal lengths fail the running test without ending it; the shared part is still compared, and
// the shorter length bounds the index.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ(a.size(), b.size());
    float largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

std::vector<float> melOf(const std::string& signal)
{
    // The 80 bins have to agree with the melBins of the test checkpoint; the result holds 80 rows
    // of 3000 frames.
    return LogMelSpectrogram(80).compute(WhisperCheckpointFiles::audio(signal));
}

// One position takes 128 values: the 64 of the first decoder layer and the 64 of the second.
constexpr int64_t kChannels = 2 * 64; // decoder layers × width
// Positions run from 0 to 223. This is the cache's own limit, half of the 448 target positions in
// the configuration.
constexpr int64_t kPositions = 224;

// A decoder's key/value cache as the recogniser keeps it: one column of
// channels per position, each step's keys and values written at its position.
struct Cache {
    std::vector<float> keys = std::vector<float>(kChannels * kPositions, 0.0f);
    // Copies the zeros of keys, which works because keys is declared, and so initialised, first.
    std::vector<float> values = keys;

    // An update has one value per channel, while the cache stores the positions of a channel side
    // by side. Channel 1 at position 3 is therefore element 1 * 224 + 3 = 227. Writing to a
    // position again replaces its column.
    void write(const std::vector<float>& keyUpdate, const std::vector<float>& valueUpdate, int64_t position)
    {
        for (int64_t c = 0; c < kChannels; ++c) {
            keys[c * kPositions + position] = keyUpdate[c];
            values[c * kPositions + position] = valueUpdate[c];
        }
    }
};

// The TorchScript decoder of the same weights, driven as the recogniser
// drives it.
class TorchScriptDecoder {
public:
    // The encoder output is expected channel by channel, 64 channels of 1500 frames, so 96000
    // values. It is wrapped once and given to each step unchanged.
    TorchScriptDecoder(const std::vector<float>& encoderOutput)
        : model_(platform::CompiledModel::load(WhisperCheckpointFiles::torchScriptFolder() / "TextDecoder.mlmodelc"))
        , audio_(MultiArray::fromValues({1, 64, 1, 1500}, encoderOutput))
    {
    }

    // Unlike a window's step, this one keeps the cache itself and writes the update before
    // returning. The caller passes just the token and position, but has to go through the
    // positions in order, since later steps read the earlier columns.
    WhisperCheckpoint::Window::Step step(int32_t token, int32_t position)
    {
        // Marks the one column that this step fills.
        std::vector<int32_t> update(kPositions, 0);
        update[position] = 1;
        // The padding mask is 0 for positions that may be attended to and a large negative number
        // for the rest. At position 2 the entries 0 to 2 are 0 and 3 to 223 are -10000, so old
        // columns beyond the current one have no say.
        std::vector<float> padding(kPositions, -10000.0f);
        std::fill(padding.begin(), padding.begin() + position + 1, 0.0f);
        const std::vector<int32_t> tokenValue{token}, positionValue{position};
        const auto outputs = model_.prediction(platform::DictionaryFeatureProvider{
            {"input_ids", MultiArray::fromValues({1}, tokenValue)},
            {"cache_length", MultiArray::fromValues({1}, positionValue)},
            {"key_cache", MultiArray::fromValues({1, kChannels, 1, kPositions}, cache_.keys)},
            {"value_cache", MultiArray::fromValues({1, kChannels, 1, kPositions}, cache_.values)},
            {"kv_cache_update_mask", MultiArray::fromValues({1, kPositions}, update)},
            {"encoder_output_embeds", audio_},
            {"decoder_key_padding_mask", MultiArray::fromValues({1, kPositions}, padding)}});
        // The order of the outputs is that of the fields of Step: logits, keys, values, alignment.
        WhisperCheckpoint::Window::Step step{outputs.multiArray("logits")->toVector<float>(),
            outputs.multiArray("key_cache_updates")->toVector<float>(),
            outputs.multiArray("value_cache_updates")->toVector<float>(),
            outputs.multiArray("alignment_heads_weights")->toVector<float>()};
        cache_.write(step.keys, step.values, position);
        return step;
    }

private:
    platform::CompiledModel model_;
    MultiArray audio_;
    Cache cache_;
};

// The greedy choice: the index of the largest value, and the first one if several are equal.
int64_t argmax(const std::vector<float>& values)
{
    return std::max_element(values.begin(), values.end()) - values.begin();
}

} // namespace

TEST(WhisperCheckpoint, ReadsTheSizesAndAlignmentHeadsOfThePublicLayout)
{
    // Declared before the model, so the folder is still there for as long as the model loaded from
    // it lives.
    platform::TemporaryFolder folder;
    const auto model = WhisperCheckpoint::load(WhisperCheckpointFiles::writeCheckpoint(folder.path()));
    const auto& config = model->config();
    EXPECT_EQ(config.vocabularySize, 51865);
    EXPECT_EQ(config.width, 64);
    EXPECT_EQ(config.encoderLayers, 2);
    EXPECT_EQ(config.decoderHeads, 4);
    EXPECT_EQ(config.decoderFfn, 256);
    EXPECT_EQ(config.melBins, 80);
    EXPECT_EQ(config.targetPositions, 448);
    // The pairs are decoder layer and head. With two layers of four heads, layers go from 0 to 1
    // and heads from 0 to 3.
    EXPECT_EQ(config.alignmentHeads, (std::vector<std::pair<int64_t, int64_t>>{{0, 1}, {1, 2}, {1, 3}}));
}

// Each damage fails the load with a message naming the file and, for a
// weight, the tensor.
TEST(WhisperCheckpoint, RefusesDamagedCheckpointsNamingFileAndTensor)
{
    struct Case {
        std::string label;
        std::function<void(const fs::path&)> damage;
        // A part of the expected message is enough, as it is searched for in the error's text.
        std::string message;
    };
    // These two turn an edit of the JSON into a function on the checkpoint folder. The edit is
    // captured by value because the returned function outlives this call.
    const auto config = [](std::function<void(platform::Json&)> edit) {
        return [edit](const fs::path& f) { editJson(f / "config.json", edit); };
    };
    const auto header = [](std::function<void(platform::Json&)> edit) {
        return [edit](const fs::path& f) { editHeader(f, edit); };
    };
    // Some values sit just past a rule. Width 64 cannot be split among 3 heads; the tokenizer's
    // highest id, 51864, needs a vocabulary of at least 51865; the shape [64,256] has as many
    // elements as [256,64], so a check of the byte count alone would let it pass. Changing
    // num_mel_bins touches the configuration alone, so the mismatch shows up at the first weight
    // that depends on it.
    const std::vector<Case> cases{
        {"no configuration", [](const fs::path& f) { fs::remove(f / "config.json"); }, "config.json cannot be read"},
        {"another architecture", config([](auto& j) { j["model_type"] = "bert"; }),
            "config.json describes a model of type \"bert\", not Whisper"},
        {"activation", config([](auto& j) { j["activation_function"] = "relu"; }), "unsupported activation relu"},
        {"heads", config([](auto& j) { j["decoder_attention_heads"] = 3; }), "config.json has sizes that do not fit"},
        {"source positions", config([](auto& j) { j["max_source_positions"] = 1000; }), "sizes that do not fit"},
        {"vocabulary below the tokenizer", config([](auto& j) { j["vocab_size"] = 51000; }),
            "tokenizer.json reaches the id 51864, which does not fit the model's vocabulary of 51000"},
        {"vocabulary far beyond the tokenizer", config([](auto& j) { j["vocab_size"] = 60000; }),
            "does not fit the model's vocabulary of 60000"},
        {"no tokenizer", [](const fs::path& f) { fs::remove(f / "tokenizer.json"); }, "tokenizer.json is unreadable"},
        {"alignment head", [](const fs::path& f) {
             // The decoder has the layers 0 and 1, so layer 2 does not exist, while the first pair
             // is valid.
             editJson(f / "generation_config.json", [](auto& j) { j["alignment_heads"] = platform::Json::parse("[[0,1],[2,0]]"); });
         },
            "generation_config.json names the alignment head [2,0], which the decoder lacks"},
        {"no weights", [](const fs::path& f) { fs::remove(f / "model.safetensors"); }, "model.safetensors cannot be opened"},
        {"missing tensor", header([](auto& h) {
             // The entry is kept under another name, so its bytes remain described by the header
             // and it is the lookup by name that fails.
             h["renamed"] = h["model.decoder.layers.1.fc2.bias"];
             h.erase("model.decoder.layers.1.fc2.bias");
         }),
            "model.safetensors has no tensor model.decoder.layers.1.fc2.bias"},
        {"key projection with a bias missing its weight", header([](auto& h) {
             h["renamed"] = h["model.encoder.layers.0.self_attn.k_proj.weight"];
             h.erase("model.encoder.layers.0.self_attn.k_proj.weight");
         }),
            "has no tensor model.encoder.layers.0.self_attn.k_proj.weight"},
        {"misshapen tensor", header([](auto& h) { h["model.encoder.layers.1.fc1.weight"]["shape"] = platform::Json::parse("[64,256]"); }),
            "model.safetensors: the tensor model.encoder.layers.1.fc1.weight has the shape [64, 256], not [256, 64]"},
        {"mel bins", config([](auto& j) { j["num_mel_bins"] = 128; }),
            "the tensor model.encoder.conv1.weight has the shape [64, 80, 3], not [64, 128, 3]"},
        {"unknown type", header([](auto& h) { h["model.decoder.layer_norm.bias"]["dtype"] = "F64"; }),
            "model.safetensors has a bad tensor model.decoder.layer_norm.bias"},
        {"output projection of another shape", header([](auto& h) {
             // Starts from a valid entry and moves its start offset to its end, which leaves zero
             // bytes, as the shape [0, 64] requires. The entry is consistent in itself, so the
             // load gets as far as comparing it with the token embedding.
             h["proj_out.weight"] = h["model.decoder.embed_positions.weight"];
             h["proj_out.weight"]["data_offsets"][0] = h["model.decoder.embed_positions.weight"]["data_offsets"][1];
             h["proj_out.weight"]["data_offsets"][1] = h["model.decoder.embed_positions.weight"]["data_offsets"][1];
             h["proj_out.weight"]["shape"] = platform::Json::parse("[0, 64]");
         }),
            "model.safetensors: the tensor proj_out.weight does not match model.decoder.embed_tokens.weight"},
        {"header beyond the file", [](const fs::path& f) { fs::resize_file(f / "model.safetensors", 100); },
            "model.safetensors has a header reaching beyond the file"},
    };
    for (const auto& c : cases) {
        platform::TemporaryFolder folder;
        // Each case damages a checkpoint of its own, so one damage cannot hide or cause another's
        // error.
        const auto path = WhisperCheckpointFiles::writeCheckpoint(folder.path() / "model");
        c.damage(path);
        try {
            WhisperCheckpoint::load(path);
            // Reached when the load did not throw, which is itself the failure.
            ADD_FAILURE() << c.label << " loaded";
        } catch (const platform::ModelError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.label << ": " << error.what();
        }
    }
}

// The encoder against the TorchScript folder of the same weights, on the
// features of the C++ front end; the float16 checkpoint stays close to it.
TEST(WhisperCheckpoint, EncodesAsTheTorchScriptFolderDoes)
{
    platform::TemporaryFolder folder;
    const auto model = WhisperCheckpoint::load(WhisperCheckpointFiles::writeCheckpoint(folder.path() / "32"));
    // The second argument writes the weights as float16. The two checkpoints need separate folders
    // because their files have the same names.
    const auto half = WhisperCheckpoint::load(WhisperCheckpointFiles::writeCheckpoint(folder.path() / "16", true));
    const auto encoder = platform::CompiledModel::load(WhisperCheckpointFiles::torchScriptFolder() / "AudioEncoder.mlmodelc");
    for (const std::string signal : {"tone", "noise"}) {
        SCOPED_TRACE(signal);
        const auto mel = melOf(signal);
        const auto encoded = model->encode(mel);
        const auto expected = encoder.prediction(platform::DictionaryFeatureProvider{
            {"melspectrogram_features", MultiArray::fromValues({1, 80, 1, 3000}, mel)}}).multiArray("encoder_output_embeds");
        // The array is dereferenced next, so a missing output has to end the test.
        ASSERT_TRUE(expected);
        EXPECT_LT(largestDifference(encoded, expected->toVector<float>()), 1e-4f);
        const auto halfEncoded = half->encode(mel);
        EXPECT_LT(largestDifference(halfEncoded, encoded), 0.1f);
        EXPECT_GT(largestDifference(halfEncoded, encoded), 0.0f); // the float16 weights were read, not the float32 ones
    }
    // Ten values instead of the 80 * 3000 = 240000 of a full window are refused.
    EXPECT_THROW(model->encode(std::vector<float>(10)), std::invalid_argument);
}

// Step by step against the TorchScript decoder, prompts and greedy choices
// alike, including a step back to an earlier position: logits, cache
// updates, alignment weights and tokens agree.
TEST(WhisperCheckpoint, DecodesAsTheTorchScriptFolderDoes)
{
    platform::TemporaryFolder folder;
    // float32 is asked for by name because the default gives the decoder float16 weights, and the
    // tolerances below are as small as 1e-5.
    const auto model = WhisperCheckpoint::load(WhisperCheckpointFiles::writeCheckpoint(folder.path()),
        WhisperCheckpoint::DecoderPrecision::float32);
    const auto encoded = model->encode(melOf("tone"));
    const auto window = model->startWindow(encoded);
    // This cache serves the window; the reference has its own. Each side continues from its own
    // updates, so a deviation is carried into later steps instead of being reset.
    Cache cache;
    TorchScriptDecoder reference(encoded);

    std::vector<int64_t> prompt{50258, 50259, 50359, 50364};
    std::vector<int64_t> mine, theirs;
    // Captures prompt by reference, so the second run sees the changed one. The positions before
    // start are not computed again; their columns must already be in both caches.
    auto run = [&](int64_t start) {
        mine.assign(prompt.begin(), prompt.end());
        theirs.assign(prompt.begin(), prompt.end());
        for (int64_t position = start; position < 12; ++position) {
            SCOPED_TRACE(position);
            const auto got = window->step(mine[position], position, cache.keys, cache.values, kPositions);
            cache.write(got.keys, got.values, position);
            const auto expected = reference.step(int32_t(theirs[position]), int32_t(position));
            EXPECT_LT(largestDifference(got.logits, expected.logits), 1e-4f);
            EXPECT_LT(largestDifference(got.keys, expected.keys), 1e-4f);
            EXPECT_LT(largestDifference(got.alignment, expected.alignment), 1e-5f);
            // While the prompt lasts, its next token is given and the logits are just compared.
            // From its last token on, the greedy choice becomes the next input: a prompt of 4
            // tokens adds one at each of the positions 3 to 11 and ends with 13.
            if (position + 1 >= int64_t(prompt.size())) {
                mine.push_back(argmax(got.logits));
                theirs.push_back(argmax(expected.logits));
            }
        }
        EXPECT_EQ(mine, theirs);
    };
    run(0);
    // Back to the prompt's end with another token, as a fallback decodes
    // again: what the cache holds beyond is not attended to.
    prompt = {50258, 50259, 50359, 50364, 260};
    // Columns 0 to 3 remain valid because the first four tokens are the same. Position 4 is
    // computed again with the token 260, over caches still filled up to 11 by the first run.
    run(4);
    // Each call is one step outside a limit: the position after 223, the id after 51864, and a
    // position count of 223, for which a cache of 128 * 224 values has the wrong size.
    EXPECT_THROW(window->step(1, 224, cache.keys, cache.values, kPositions), std::invalid_argument);
    EXPECT_THROW(window->step(51865, 0, cache.keys, cache.values, kPositions), std::invalid_argument);
    EXPECT_THROW(window->step(1, 0, cache.keys, cache.values, kPositions - 1), std::invalid_argument);
}

// The decoder's float16 weights against its float32 ones on the same
// windows: logits within 1e-2 of their range, the same greedy tokens, cache
// updates and alignment close.
TEST(WhisperCheckpoint, DecodesWithFloat16WeightsAsWithFloat32Ones)
{
    platform::TemporaryFolder folder;
    const auto path = WhisperCheckpointFiles::writeCheckpoint(folder.path());
    const auto full = WhisperCheckpoint::load(path, WhisperCheckpoint::DecoderPrecision::float32);
    const auto half = WhisperCheckpoint::load(path);
    // The largest magnitude in a vector, used to scale the tolerances: with a largest logit of 20,
    // a difference of 0.2 is allowed.
    const auto largest = [](const std::vector<float>& v) {
        float m = 0;
        for (const float x : v)
            m = std::max(m, std::abs(x));
        return m;
    };
    for (const std::string signal : {"tone", "noise"}) {
        SCOPED_TRACE(signal);
        // Both windows start from the same encoding, so differences come from the decoders and not
        // from the encoder.
        const auto encoded = full->encode(melOf(signal));
        const auto fullWindow = full->startWindow(encoded), halfWindow = half->startWindow(encoded);
        Cache fullCache, halfCache;
        std::vector<int64_t> fullTokens{50258, 50259, 50359, 50364}, halfTokens = fullTokens;
        // Gathered over all steps, since a single differing step is enough to show that two
        // precisions were compared.
        bool differs = false;
        for (int64_t position = 0; position < 16; ++position) {
            SCOPED_TRACE(position);
            const auto a = fullWindow->step(fullTokens[position], position, fullCache.keys, fullCache.values, kPositions);
            const auto b = halfWindow->step(halfTokens[position], position, halfCache.keys, halfCache.values, kPositions);
            fullCache.write(a.keys, a.values, position);
            halfCache.write(b.keys, b.values, position);
            EXPECT_LE(largestDifference(b.logits, a.logits), 1e-2f * largest(a.logits));
            EXPECT_LE(largestDifference(b.keys, a.keys), 1e-2f * largest(a.keys));
            EXPECT_LE(largestDifference(b.alignment, a.alignment), 1e-2f * largest(a.alignment));
            differs = differs || largestDifference(b.logits, a.logits) > 0;
            // 4 is the length of the prompt. Greedy tokens are added from position 3 to 15, so
            // both lists end with 17, and each decoder goes on with its own choices.
            if (position + 1 >= 4) {
                fullTokens.push_back(argmax(a.logits));
                halfTokens.push_back(argmax(b.logits));
            }
        }
        EXPECT_EQ(halfTokens, fullTokens);
        EXPECT_TRUE(differs); // the float16 weights were used
    }
}

// A float16 cache, read in place, steps exactly as its widened float32 copy.
TEST(WhisperCheckpoint, StepsOverAFloat16CacheAsOverItsFloat32Values)
{
    platform::TemporaryFolder folder;
    const auto model = WhisperCheckpoint::load(WhisperCheckpointFiles::writeCheckpoint(folder.path()));
    const auto window = model->startWindow(model->encode(melOf("tone")));
    Cache cache;
    // Zero bits are the float16 value 0, so these caches start out equal to the float32 cache of
    // zeros.
    std::vector<uint16_t> keyBits(cache.keys.size()), valueBits(cache.keys.size());
    const std::vector<int64_t> tokens{50258, 50259, 50359, 50364, 400, 401, 402};
    for (int64_t position = 0; position < int64_t(tokens.size()); ++position) {
        SCOPED_TRACE(position);
        // The same window takes both steps at a position. That works because the cache is an
        // argument, and the results may depend on nothing else.
        const auto half = window->step(tokens[position], position, keyBits, valueBits, kPositions);
        const auto full = window->step(tokens[position], position, cache.keys, cache.values, kPositions);
        EXPECT_EQ(half.logits, full.logits);
        EXPECT_EQ(half.keys, full.keys);
        EXPECT_EQ(half.alignment, full.alignment);
        // Both caches hold the float16 values of the updates.
        std::vector<uint16_t> keyUpdate(full.keys.size()), valueUpdate(full.values.size());
        // The updates are rounded to float16 before either cache receives them. Writing the
        // float32 updates directly would leave more precision in one cache, and the exact
        // comparison above would fail from the second step on. Widening them again loses nothing.
        platform::convertFloatToHalf(full.keys.data(), keyUpdate.data(), keyUpdate.size());
        platform::convertFloatToHalf(full.values.data(), valueUpdate.data(), valueUpdate.size());
        std::vector<float> keyValues(keyUpdate.size()), valueValues(valueUpdate.size());
        platform::convertHalfToFloat(keyUpdate.data(), keyValues.data(), keyValues.size());
        platform::convertHalfToFloat(valueUpdate.data(), valueValues.data(), valueValues.size());
        cache.write(keyValues, valueValues, position);
        for (int64_t c = 0; c < kChannels; ++c) {
            keyBits[c * kPositions + position] = keyUpdate[c];
            valueBits[c * kPositions + position] = valueUpdate[c];
        }
    }
    // One value fewer than 128 channels of 224 positions need.
    const std::vector<uint16_t> short_(keyBits.size() - 1);
    EXPECT_THROW(window->step(1, 0, short_, short_, kPositions), std::invalid_argument);
}

// The encoder and a window's start share rows among libtorch's threads;
// each row is still one thread's sums, so any count gives the same bits as
// one thread, and so do two encodings at once.
TEST(WhisperCheckpoint, EncodesAndStartsWindowsWithTheSameBitsOnAnyNumberOfThreads)
{
    platform::TemporaryFolder folder;
    const auto model = WhisperCheckpoint::load(WhisperCheckpointFiles::writeCheckpoint(folder.path()));
    const auto mel = melOf("noise");
    // Remembered so that it can be set again after the encodings; later tests would otherwise run
    // with the last count used here.
    const int before = platform::modelThreadCount();
    std::vector<std::vector<float>> encoded, logits;
    for (const int threads : {1, 3, 8, 40}) {
        platform::setModelThreadCount(threads);
        encoded.push_back(model->encode(mel));
        Cache cache;
        // A single step over an empty cache is enough to bring the start of the window into the
        // comparison, as its logits depend on the encoding.
        logits.push_back(model->startWindow(encoded.back())->step(50258, 0, cache.keys, cache.values, kPositions).logits);
    }
    std::vector<float> first, second;
    // Both encodings run on the same model with 40 threads still set, the last count of the loop.
    // The join has to come before first is compared, since the other thread writes to it.
    std::thread other([&] { first = model->encode(mel); });
    second = model->encode(mel);
    other.join();
    platform::setModelThreadCount(before);
    // Run 0 used one thread and is the measure for the others, compared exactly and without a
    // tolerance.
    for (size_t run = 1; run < encoded.size(); ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(encoded[run], encoded[0]);
        EXPECT_EQ(logits[run], logits[0]);
    }
    EXPECT_EQ(first, encoded[0]);
    EXPECT_EQ(second, encoded[0]);
}

// The decoder's products and heads are shared among the worker team's
// threads; each row is still one thread's sum, so any count gives the same
// bits as one thread. Also through more threads than the heads and rows of
// the smallest products.
TEST(WhisperCheckpoint, StepsGiveTheSameBitsOnAnyNumberOfThreads)
{
    platform::TemporaryFolder folder;
    const auto model = WhisperCheckpoint::load(WhisperCheckpointFiles::writeCheckpoint(folder.path()));
    // One window serves all runs, so the encoding and the window's start are the same for each
    // thread count.
    const auto window = model->startWindow(model->encode(melOf("noise")));
    const int before = platform::modelThreadCount();
    const std::vector<int64_t> tokens{50258, 50259, 50359, 50364, 400, 401, 402, 403};
    std::vector<std::vector<WhisperCheckpoint::Window::Step>> runs;
    for (const int threads : {1, 3, 8, 40}) {
        platform::setModelThreadCount(threads);
        // A new cache per run: columns left by the run before would otherwise be part of the
        // input.
        Cache cache;
        runs.emplace_back();
        for (int64_t position = 0; position < int64_t(tokens.size()); ++position) {
            // The tokens are fixed instead of chosen greedily, so a difference in one run cannot
            // change which tokens it is given. It can still travel on through the cache, which is
            // why all positions are kept for the comparison.
            runs.back().push_back(window->step(tokens[position], position, cache.keys, cache.values, kPositions));
            cache.write(runs.back().back().keys, runs.back().back().values, position);
        }
    }
    platform::setModelThreadCount(before);
    // Shows that the largest count really reached the team. The check comes after the old count is
    // restored, so the team must not shrink with the setting.
    EXPECT_GE(platform::WorkerTeam::shared().size(), 40); // the team did the work
    for (size_t run = 1; run < runs.size(); ++run)
        for (size_t position = 0; position < tokens.size(); ++position) {
            SCOPED_TRACE(std::to_string(run) + " " + std::to_string(position));
            // All four results of a step are compared bit by bit in effect, with no tolerance,
            // since a row summed in a different order could already differ in its last digits.
            EXPECT_EQ(runs[run][position].logits, runs[0][position].logits);
            EXPECT_EQ(runs[run][position].keys, runs[0][position].keys);
            EXPECT_EQ(runs[run][position].values, runs[0][position].values);
            EXPECT_EQ(runs[run][position].alignment, runs[0][position].alignment);
        }
}
