/*
 * Writes a scripted encoder and decoder, a vocabulary file and matching test input. The encoder
 * reduces the features to a level per position and passes the feature length along in a second
 * channel. From these the decoder works out afresh, at each step, the whole id sequence it
 * expects, asserts that the caller fed back the right id, cache rows and masks, and then scores
 * the next id. Hidden states can also be built directly in the encoder's layout, which drives the
 * decoder without it.
 */
#include "ZerrantAudio/Testing/CohereTinyModels.h"

#include "ZerrantAudio/Testing/DiarizerBandKernels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Values/Json.h"

#include <cmath>
#include <string>

namespace zerrant::testsupport::CohereTinyModels {

namespace fs = std::filesystem;
using DiarizerBandKernels::replaced;
using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;

namespace {

// Each run of valid positions above 0.5 yields one id, eventBase + (run length + 2) // unit; the
// zero added at either end closes a run that touches the border. Valid positions are the feature
// length scaled by 438 / 3500 and rounded up, so 100 gives 13. Prompt ids fill positions 0 to 9,
// so the logits at position 9 already hold generated id 0, which must be fed at position 10. Cache
// row p stores the fed id as two numbers, 1000 as 15 and 40, because half-precision floats hold
// whole numbers exactly only up to 2048.
constexpr const char* cohereDecoderSource = R"(
def events(self, hidden: Tensor, valid: int) -> List[int]:
    above = (hidden[0, 0:valid, 0] > 0.5).long()
    edge = torch.zeros([1]).long()
    steps = torch.cat([above, edge], 0) - torch.cat([edge, above], 0)
    starts = torch.nonzero(steps == 1).reshape(-1)
    ends = torch.nonzero(steps == -1).reshape(-1)
    base = int(self.settings[1])
    tokens: List[int] = []
    if int(self.settings[4]) >= 0:
        tokens.append(int(self.settings[4]) + int(hidden[0, 0, 1]) // 100)
    for i in range(starts.size(0)):
        tokens.append(base + (int(ends[i] - starts[i]) + 2) // %UNIT%)
    return tokens

def choose(self, g: int, tokens: List[int]) -> int:
    if g < 0:
        return 3
    eos = int(self.settings[0])
    if eos >= 0 and g == eos:
        return 3
    if g < len(tokens):
        return tokens[g]
    n = self.script.size(0)
    return int(self.script[(g - len(tokens)) % n])

def fed_at(self, q: int, tokens: List[int]) -> int:
    if q < 10:
        return int(self.prompt[q])
    return self.choose(q - 10, tokens)

def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    p = int(inputs["position_id"][0, 0])
    fed = int(inputs["input_id"][0, 0])
    hidden = inputs["encoder_hidden_states"]
    positions = hidden.size(1)
    valid = (int(hidden[0, 0, 1]) * 438 + 3499) // 3500
    valid = min(max(valid, 1), positions)
    tokens = self.events(hidden, valid)
    assert fed == self.fed_at(p, tokens), "id " + str(fed) + " fed at position " + str(p)
    k0 = inputs["k_cache_0"]
    # Rows are written one a step, so checking the newest and the first
    # shows a cache that was not fed back, or fed back from another step.
    for q in [0, p - 1]:
        if q >= 0 and q < p:
            held = int(k0[0, 0, q, 0]) * 64 + int(k0[0, 0, q, 1])
            assert held == self.fed_at(q, tokens), "cache row " + str(q) + " holds " + str(held)
    mask = inputs["attention_mask"].reshape(-1)
    if int(self.settings[2]) == 1:
        expected = torch.where(torch.arange(108) <= p, torch.zeros([108]), torch.zeros([108]) - 10000.0)
    else:
        expected = torch.zeros([p + 1])
    assert mask.size(0) == expected.size(0) and bool((mask == expected).all()), "self-attention mask at position " + str(p)
    cross = inputs["cross_attention_mask"].reshape(-1)
    crossExpected = torch.where(torch.arange(positions) < valid, torch.zeros([positions]), torch.zeros([positions]) - 10000.0)
    assert cross.size(0) == positions and bool((cross == crossExpected).all()), "cross-attention mask at position " + str(p)
    logits = torch.zeros([1, 1, int(self.settings[3])])
    logits[0, 0, self.choose(p - 9, tokens)] = 1.0
    k0Out = k0.clone()
    k0Out[0, 0, p, 0] = float(fed // 64)
    k0Out[0, 0, p, 1] = float(fed % 64)
    out: Dict[str, Tensor] = {"k_cache_0_out": k0Out}
    %LOGITS%
    for i in range(8):
        if i > 0:
            out["k_cache_" + str(i) + "_out"] = inputs["k_cache_" + str(i)]
        if i != %SKIPPED_V%:
            out["v_cache_" + str(i) + "_out"] = inputs["v_cache_" + str(i)]
    return out
)";

// Model parameters are built from floats here and the decoder turns them back with int(), which is
// exact for ids up to 16777216.
std::vector<float> cohereFloatsOf(std::span<const int64_t> ids)
{
    std::vector<float> values;
    for (const int64_t id : ids)
        values.push_back(static_cast<float>(id));
    return values;
}

} // namespace

// Only the first of the 128 feature rows is read. Four zeros pad its 3500 values to 438 * 8, and
// each position is the mean of eight, so the last one averages four real values with four zeros
// and reaches half the level. The four stacked columns must match encoderChannels.
fs::path writeEncoder(const fs::path& folder, EncoderShape shape)
{
    platform::testsupport::TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    row = inputs["input_features"][0, 0]
    means = torch.cat([row, torch.zeros([4])], 0).reshape(438, 8).mean(1)
    length = inputs["feature_length"].float().reshape(1).expand(438)
    zeros = torch.zeros([438])
    return {"%NAME%": torch.stack([means, length, zeros, zeros], 1)%SHAPE%}
)";
    // This variant still returns the tensor, but under another name, so a lookup of hidden_states
    // finds nothing.
    const std::string name = shape == EncoderShape::withoutHiddenStates ? "encoder_output" : "hidden_states";
    model.source = replaced(replaced(model.source, "%NAME%", name), "%SHAPE%",
        shape == EncoderShape::flatHiddenStates ? ".reshape(-1)" : ".unsqueeze(0)");
    model.description.inputs = {
        FeatureDescription::multiArray("input_features", MultiArrayDataType::float32, {1, 128, 3500}),
        FeatureDescription::multiArray("feature_length", MultiArrayDataType::int32, {1}),
    };
    model.description.outputs = {FeatureDescription::multiArray(name, MultiArrayDataType::float32,
        shape == EncoderShape::flatHiddenStates ? std::vector<int64_t>{encoderPositions * encoderChannels}
                                                : std::vector<int64_t>{1, encoderPositions, encoderChannels})};
    return model.write(folder / "cohere_encoder.mlmodelc");
}

// The source text hard-codes 10 prompt ids, 108 slots in the static mask and 8 layers, so the
// configuration constants used below have to agree with it. The script must not be empty, because
// the decoder takes an index modulo its length once the event ids are used up: with one event id
// and two script ids, generated id 4 is script entry 1.
fs::path writeDecoder(const fs::path& folder, CohereDecoderVariant variant, const DecoderScript& script,
    MultiArrayDataType cacheType, DecoderShape shape)
{
    using namespace CohereAsrConfig;
    platform::testsupport::TinyModel model;
    // The word pass keeps the line valid Python when there are no logits, and -1 matches no layer,
    // so no cache output is skipped.
    model.source = replaced(replaced(replaced(cohereDecoderSource, "%UNIT%", std::to_string(positionsPerUnit)), "%LOGITS%",
                                shape == DecoderShape::withoutLogits ? "pass" : "out[\"logits\"] = logits"),
        "%SKIPPED_V%", shape == DecoderShape::withoutVCache5Out ? "5" : "-1");
    const auto prompt = promptSequence(script.language);
    const bool full = usesStaticSelfMask(variant);
    // The decoder reads these by index, so the order is fixed. A negative eosStep means no step is
    // forced to id 3, and a negative lengthBase leaves out the leading id that encodes the feature
    // length. With a lengthBase of 0 or more, a length of 350 adds 3 to it.
    const std::vector<float> settings{static_cast<float>(script.eosStep), static_cast<float>(script.eventBase), full ? 1.0f : 0.0f,
        static_cast<float>(script.vocabularySize), static_cast<float>(script.lengthBase)};
    model.parameters = {
        {"prompt", MultiArray::fromValues({10}, cohereFloatsOf(prompt))},
        {"script", MultiArray::fromValues({static_cast<int64_t>(script.script.size())}, cohereFloatsOf(script.script))},
        {"settings", MultiArray::fromValues({5}, settings)},
    };
    const std::vector<int64_t> cacheShape{1, numDecoderHeads, maxSeqLen, headDim};
    auto& inputs = model.description.inputs;
    // A static mask always has maxSeqLen entries, with -10000 after the current position. The
    // other kind grows with the step and is p + 1 zeros at position p, hence the range starting at
    // 1.
    inputs = {
        FeatureDescription::multiArray("input_id", MultiArrayDataType::int32, {1, 1}),
        FeatureDescription::multiArray("position_id", MultiArrayDataType::int32, {1, 1}),
        FeatureDescription::multiArray("encoder_hidden_states", MultiArrayDataType::float32, {1, encoderPositions, encoderChannels}),
        FeatureDescription::multiArray("cross_attention_mask", cacheType, {1, 1, 1, encoderPositions}),
        full ? FeatureDescription::multiArray("attention_mask", cacheType, {1, 1, 1, maxSeqLen})
             : FeatureDescription::multiArray("attention_mask",
                   MultiArrayConstraint::ranged(cacheType, {{1, 1}, {1, 1}, {1, 1}, {1, maxSeqLen}})),
    };
    auto& outputs = model.description.outputs;
    if (shape != DecoderShape::withoutLogits)
        outputs.push_back(FeatureDescription::multiArray("logits", cacheType, {1, 1, script.vocabularySize}));
    for (int64_t i = 0; i < numDecoderLayers; ++i) {
        const auto layer = std::to_string(i);
        // Only the declared input goes; the source text still reads k_cache_0 in this variant.
        if (!(i == 0 && shape == DecoderShape::withoutKCache0))
            inputs.push_back(FeatureDescription::multiArray("k_cache_" + layer, cacheType, cacheShape));
        inputs.push_back(FeatureDescription::multiArray("v_cache_" + layer, cacheType, cacheShape));
        outputs.push_back(FeatureDescription::multiArray("k_cache_" + layer + "_out", cacheType, cacheShape));
        // Layer 5 must be the same layer that the source text was told to skip above.
        if (!(i == 5 && shape == DecoderShape::withoutVCache5Out))
            outputs.push_back(FeatureDescription::multiArray("v_cache_" + layer + "_out", cacheType, cacheShape));
    }
    return model.write(folder / compiledFileName(variant));
}

// The object is put together as text, so entries keep the given order and a repeated key is
// written twice. Each string passes through writeJson for its quotes and escapes. An empty list
// gives {}.
void writeVocabulary(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text = "{";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += ",";
        text += platform::writeJson(platform::Json(entries[i].first)) + ":" + platform::writeJson(platform::Json(entries[i].second));
    }
    platform::writeFileAtomically(folder / "vocab.json", text + "}");
}

// Channel 0 takes the levels and channel 1 the feature length, as the encoder writes them. Levels
// beyond encoderPositions are ignored.
MultiArray hiddenStates(std::span<const float> levels, int64_t featureLength)
{
    MultiArray states({1, encoderPositions, encoderChannels}, MultiArrayDataType::float32);
    for (int64_t s = 0; s < encoderPositions; ++s) {
        if (s < static_cast<int64_t>(levels.size()))
            states.setValue({0, s, 0}, levels[static_cast<size_t>(s)]);
        states.setValue({0, s, 1}, static_cast<double>(featureLength));
    }
    return states;
}

// Fills each burst with repeatable noise: the same seed and bursts give the same samples. A burst
// from 0.5 to 1 second covers samples 8000 to 15999, and an end past the audio is cut off there.
std::vector<float> burstAudio(double seconds, const std::vector<std::pair<double, double>>& bursts, uint32_t seed)
{
    std::vector<float> audio(static_cast<size_t>(std::llround(seconds * 16000)), 0.0f);
    uint32_t state = seed;
    for (const auto& [start, end] : bursts) {
        const auto from = static_cast<size_t>(std::llround(start * 16000));
        const auto to = std::min(audio.size(), static_cast<size_t>(std::llround(end * 16000)));
        for (size_t i = from; i < to; ++i) {
            // Unsigned arithmetic wraps by definition, which the generator relies on. The state
            // runs on from burst to burst, so they differ. Its top 24 bits fit a float exactly and
            // scale to values from -0.3 up to just under 0.3.
            state = state * 1664525u + 1013904223u;
            audio[i] = (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.6f;
        }
    }
    return audio;
}

} // namespace zerrant::testsupport::CohereTinyModels
