/*
 * Writes small scripted models to disk whose outputs follow from their inputs by simple
 * arithmetic, so the tokens, cache updates and failures of a run can be worked out beforehand.
 * Each model built here starts as a source template whose %NAME% marks are filled in; its input
 * shapes are declared, setOutputs adds the return line with the matching output descriptions, and
 * the write comes last. The two model sets create their folders first, then write their models and
 * vocabulary one after another. eouCodeOf repeats in C++ the rule that the end-of-utterance
 * encoder's source applies, so the two must change together.
 */
#include "ZerrantAudio/Testing/StreamingTinyModels.h"

#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"
#include "ZerrantAudio/Testing/DiarizerBandKernels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <cmath>
#include <numbers>

namespace zerrant::testsupport::StreamingTinyModels {

namespace fs = std::filesystem;
using DiarizerBandKernels::replaced;
using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;
using platform::testsupport::TinyModel;

namespace {

struct NamedOutput {
    std::string name;
    std::string expression;
    FeatureDescription description;
};

// The model's return line and outputs, leaving out `missing`.
void setOutputs(TinyModel& model, const std::vector<NamedOutput>& outputs, const std::string& missing)
{
    // The returned dictionary and the declared outputs are built from the same list, so a left-out
    // name disappears from both. A name that matches no output here changes nothing, which lets a
    // set pass one name to each of its models.
    std::string entries;
    for (const auto& output : outputs) {
        if (output.name == missing)
            continue;
        // The comma depends on what has been written rather than on the index, so leaving out the
        // first output does not leave a leading comma.
        if (!entries.empty())
            entries += ", ";
        entries += "\"" + output.name + "\": " + output.expression;
        model.description.outputs.push_back(output.description);
    }
    // The expressions land inside forward, so they may use its local variables; the source must
    // still hold %RETURN% when this runs.
    model.source = replaced(model.source, "%RETURN%", "return {" + entries + "}");
}

FeatureDescription floats(const std::string& name, std::vector<int64_t> shape)
{
    return FeatureDescription::multiArray(name, MultiArrayDataType::float32, std::move(shape));
}

FeatureDescription ints(const std::string& name, std::vector<int64_t> shape)
{
    return FeatureDescription::multiArray(name, MultiArrayDataType::int32, std::move(shape));
}

void writeVocabulary(const fs::path& file, const std::vector<std::pair<int64_t, std::string>>& pieces)
{
    std::string json = "{";
    // Pieces go in verbatim, so each must already be valid inside a JSON string. Ids 0 and 1 with
    // pieces a and b give {"0": "a", "1": "b"}.
    for (size_t i = 0; i < pieces.size(); ++i)
        json += (i ? ", \"" : "\"") + std::to_string(pieces[i].first) + "\": \"" + pieces[i].second + "\"";
    platform::writeFileAtomically(file, json + "}");
}

std::vector<std::pair<int64_t, std::string>> numberedPieces(int64_t count, const std::string& prefix)
{
    std::vector<std::pair<int64_t, std::string>> pieces;
    // The three bytes are the word marker U+2581 in UTF-8, so prefix "w" and id 7 give "▁w7".
    for (int64_t id = 0; id < count; ++id)
        pieces.emplace_back(id, "\xE2\x96\x81" + prefix + std::to_string(id));
    return pieces;
}

// `encoded` given the rank asked for: flattened after the batch (2), with a
// leading axis (4), or as it is (3); and the shape that declares it.
std::pair<std::string, std::vector<int64_t>> rankedEncoding(int64_t rank, int64_t hidden, int64_t frames)
{
    // The expression and the shape must describe the same tensor: 4 channels by 2 frames flatten
    // to [1, 8], and rank 4 declares [1, 1, 4, 2]. A rank other than 2 or 4 falls through to the
    // plain [1, 4, 2].
    if (rank == 2)
        return {"encoded.reshape(1, " + std::to_string(hidden * frames) + ")", {1, hidden * frames}};
    if (rank == 4)
        return {"encoded.unsqueeze(0)", {1, 1, hidden, frames}};
    return {"encoded", {1, hidden, frames}};
}

// A line that fails the model when the token fed is `token`.
std::string failureWhenFed(const std::string& fed, std::optional<int64_t> token)
{
    if (!token)
        return "";
    // The text is a whole indented line, placed before the first statement of forward, so `fed`
    // has to be an expression over the inputs. Flattening it first lets the check read the token
    // whatever the input's rank.
    return "    assert int(" + fed + ".reshape([-1])[0].item()) != " + std::to_string(*token) + ", \"scripted failure\"\n";
}

fs::path writeEouEncoder(const fs::path& folder, StreamingChunkSize size, const std::string& missing, int64_t encodedRank)
{
    const int64_t frames = encoderFrames(size);
    const int64_t mels = melFrames(size);
    const int64_t preCache = preCacheFrames(size);
    TinyModel model;
    // The integer bounds a and b split t columns into adjoining shares that cover them all: 17
    // columns over 2 frames give 0 to 8 and 8 to 17. The list starts with a placeholder tensor
    // that codes[1:] drops again. Channel 0 carries the codes and the remaining channels are
    // filled with -1. The pre-cache is read just for its width p, which sets how many trailing
    // columns come back as the new one.
    model.source = replaced(replaced(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["audio_signal"]
    t = x.size(2)
    codes = [torch.zeros([1])]
    for f in range(%FRAMES%):
        a = (f * t) // %FRAMES%
        b = ((f + 1) * t) // %FRAMES%
        m = torch.mean(x[0, :, a:b], 1)
        best = torch.argmax(m)
        if bool(m[best] > -5.0):
            codes.append((best.float() + 1.0).reshape(1))
        else:
            codes.append(torch.zeros([1]))
    c = torch.cat(codes[1:]).reshape(1, 1, %FRAMES%)
    encoded = torch.cat([c, torch.zeros([1, %REST%, %FRAMES%]) - 1.0], 1)
    p = inputs["pre_cache"].size(2)
    %RETURN%
)",
                                     "%FRAMES%", std::to_string(frames)),
        "%REST%", std::to_string(eouEncoderHidden - 1));
    // The source takes its frame count from the width of audio_signal, not from audio_length.
    model.description.inputs = {
        floats("audio_signal", {1, 128, mels}),
        ints("audio_length", {1}),
        floats("pre_cache", {1, 128, preCache}),
        floats("cache_last_channel", {17, 1, 70, 512}),
        floats("cache_last_time", {17, 1, 512, 8}),
        ints("cache_last_channel_len", {1}),
    };
    // The rank changes encoded_output alone; the caches keep their shapes, so a test can vary one
    // without the other.
    const auto [encoding, encodedShape] = rankedEncoding(encodedRank, eouEncoderHidden, frames);
    setOutputs(model,
        {
            {"encoded_output", encoding, floats("encoded_output", encodedShape)},
            {"new_pre_cache", "x[:, :, t - p:]", floats("new_pre_cache", {1, 128, preCache})},
            {"new_cache_last_channel", "inputs[\"cache_last_channel\"] + 1.0", floats("new_cache_last_channel", {17, 1, 70, 512})},
            {"new_cache_last_time", "inputs[\"cache_last_time\"] + 1.0", floats("new_cache_last_time", {17, 1, 512, 8})},
            {"new_cache_last_channel_len", "inputs[\"cache_last_channel_len\"] + 1", ints("new_cache_last_channel_len", {1})},
        },
        missing);
    return model.write(folder / "streaming_encoder.mlmodelc");
}

} // namespace

fs::path writeEouPredictionNetwork(const fs::path& folder, int64_t steps, const std::string& missingOutput,
    std::optional<int64_t> failWhenFed)
{
    TinyModel model;
    // Earlier steps are filled with -7 and the last one carries the token, so reading the wrong
    // step shows at once. With 3 steps the filler is 2 wide, with 1 step it has no width; `steps`
    // must be at least 1, since steps - 1 is a tensor size.
    model.source = replaced(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
)" + failureWhenFed("inputs[\"targets\"]", failWhenFed) + R"(
    token = inputs["targets"].float().reshape(1, 1, 1)
    last = torch.cat([token, self.ramp], 1)
    out = torch.cat([torch.zeros([1, 640, %EARLY%]) - 7.0, last], 2)
    %RETURN%
)",
        "%EARLY%", std::to_string(steps - 1));
    // Channel 0 is the token and the ramp starts at 1, so at the last step every later channel c
    // holds the value c. A mix-up of channels and steps when copying therefore changes the
    // numbers.
    std::vector<float> ramp(639);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1);
    model.parameters = {{"ramp", MultiArray::fromValues({1, 639, 1}, ramp)}};
    model.description.inputs = {
        ints("targets", {1, 1}),
        ints("target_length", {1}),
        floats("h_in", {1, 1, 640}),
        floats("c_in", {1, 1, 640}),
    };
    // h_out goes up by 1 with each call, while c_out drops its old value and is filled with the
    // token just fed. Together they show how many steps the state went through and which token
    // came last.
    setOutputs(model,
        {
            {"decoder", "out", floats("decoder", {1, 640, steps})},
            {"h_out", "inputs[\"h_in\"] + 1.0", floats("h_out", {1, 1, 640})},
            {"c_out", "inputs[\"c_in\"] * 0.0 + token", floats("c_out", {1, 1, 640})},
        },
        missingOutput);
    return model.write(folder / "decoder.mlmodelc");
}

fs::path writeEouJoint(const fs::path& folder, const std::vector<ScriptedFrame>& script, const std::string& missingOutput)
{
    using ParakeetDecoderTinyModels::Joint;
    // The joint has one output that can be left out by name here; any other name gives the
    // standard joint. The hidden size must be the encoder's channel count, as the joint takes the
    // encoder's frames.
    return ParakeetDecoderTinyModels::writeJoint(folder, script,
        missingOutput == "token_id" ? Joint::missingTokenId : Joint::standard, eouEncoderHidden, 1026,
        "joint_decision.mlmodelc");
}

fs::path EouModelSet::write(const fs::path& folder) const
{
    // The folder has to exist before the vocabulary is written into it.
    fs::create_directories(folder);
    writeEouEncoder(folder, chunkSize, missingOutput, encodedRank);
    writeEouPredictionNetwork(folder, decoderSteps, missingOutput, failWhenFed);
    writeEouJoint(folder, script, missingOutput);
    // An empty list stands for the 41 default pieces, so this set cannot write a vocabulary
    // without entries.
    writeVocabulary(folder / "vocab.json", vocabulary.empty() ? numberedPieces(41, "w") : vocabulary);
    return folder;
}

int64_t eouCodeOf(std::span<const float> features, int64_t frames)
{
    // The values lie band by band, so band m at column t is at m * frames + t. Raising the divisor
    // to 1 avoids an integer division by zero; with no frames the result is 0.
    const int64_t bands = static_cast<int64_t>(features.size()) / std::max<int64_t>(frames, 1);
    int64_t best = 0;
    double bestMean = -1e30;
    for (int64_t m = 0; m < bands; ++m) {
        double sum = 0;
        for (int64_t t = 0; t < frames; ++t)
            sum += features[static_cast<size_t>(m * frames + t)];
        // With 2 frames and the values -9, -7, -1, -3 the band means are -8 and -2, so band 1 wins
        // and the code is 2. On equal means the lower band stays.
        if (sum / static_cast<double>(frames) > bestMean) {
            bestMean = sum / static_cast<double>(frames);
            best = m;
        }
    }
    // Codes start at 1 because 0 is kept for silence. The threshold must equal the one in the
    // encoder's source.
    return bestMean > -5.0 ? best + 1 : 0;
}

std::vector<float> tone(double frequency, double seconds, float amplitude)
{
    // The length is cut to whole samples: 0.16 seconds give 2560.
    std::vector<float> samples(static_cast<size_t>(seconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / 16000));
    return samples;
}

int64_t toneCode(double frequency)
{
    const AudioMelSpectrogram mel;
    const auto window = tone(frequency, 0.16);
    // The window counts as a single share here, whereas the encoder splits its window into
    // several; a steady tone is what makes the two comparable.
    const auto features = mel.computeFlat(window, 0);
    return eouCodeOf(features.values, features.frames);
}

fs::path NemotronModelSet::write(const fs::path& folder) const
{
    // Creating the inner folder also creates `folder` itself, which the models and JSON files
    // below need.
    fs::create_directories(folder / "encoder");
    const int64_t total = totalMelFrames;

    TinyModel preprocessor;
    // Samples beyond the last full 160 are dropped, so 400 samples give 2 frames. With 2 extra
    // frames those then hold 2 and 3, which tells them apart from frames computed from audio.
    preprocessor.source = replaced(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio"]
    t = audio.size(1) // 160
    frames = torch.mean(audio[:, 0:t * 160].reshape(1, t, 160), 2)
    mel = frames.reshape(1, 1, t) + torch.zeros([1, 128, t])
    for e in range(%EXTRA%):
        mel = torch.cat([mel, torch.zeros([1, 128, 1]) + float(t + e)], 2)
    %RETURN%
)",
        "%EXTRA%", std::to_string(extraMelFrames));
    // Audio may be as short as one sample; below 160 samples no frame comes out, which is why the
    // mel width is declared from 0.
    preprocessor.description.inputs = {
        FeatureDescription::multiArray("audio", MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {1, std::nullopt}})),
        ints("audio_length", {1}),
    };
    // "spare" keeps a model whose one real output is left out loadable.
    setOutputs(preprocessor,
        {{"mel", "mel",
             FeatureDescription::multiArray("mel",
                 MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {128, 128}, {0, std::nullopt}}))},
            {"spare", "torch.zeros([1])", floats("spare", {1})}},
        missingOutput);
    preprocessor.write(folder / "preprocessor.mlmodelc");

    // With no frames the slices in the source and the declared shape both become empty, while the
    // mel input keeps its full width.
    const int64_t frames = zeroFrames ? 0 : total;
    std::vector<float> positions(static_cast<size_t>(total));
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<float>(i);
    // Counting caches move channel 0 by every cache's count of chunks encoded.
    const std::string shift = countingCaches
        ? " + inputs[\"cache_channel\"][0, 0, 0] + inputs[\"cache_time\"].reshape([-1])[0]"
          " + inputs[\"cache_len\"].float()[0] - 1.0"
        : "";
    // The comparison sees channel 0 after the cache shift was added, so with counting caches the
    // number must include it. It reads frame 0, so it needs at least one frame.
    const std::string refusal = failWhenEncoded
        ? "    if bool(encoded[0, 0, 0] == " + std::to_string(*failWhenEncoded) + ".0):\n"
              "        encoded = torch.cat([encoded, encoded], 0)\n"
        : "";
    TinyModel encoder;
    // Channel 0 is mel band 0 plus the shift, and channel 1 is the column index. With channel and
    // time caches starting at 0 and the length at 1, the shift is 0 + 0 + 1 - 1 = 0 for the first
    // chunk and 2 + 2 + 3 - 1 = 6 for the third.
    encoder.source = replaced(replaced(replaced(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mel = inputs["mel"]
    encoded = torch.cat([mel[:, 0:1, 0:%F%]%SHIFT%, self.positions[:, :, 0:%F%]], 1)
%REFUSAL%
    %RETURN%
)",
                                           "%F%", std::to_string(frames)),
                                  "%SHIFT%", shift),
        "%REFUSAL%", refusal);
    encoder.parameters = {{"positions", MultiArray::fromValues({1, 1, total}, positions)}};
    encoder.description.inputs = {
        floats("mel", {1, 128, total}),
        ints("mel_length", {1}),
        floats("cache_channel", cacheChannelShape()),
        floats("cache_time", {1, 1, 1, 1}),
        ints("cache_len", {1}),
    };
    const auto [encoding, encodedShape] = rankedEncoding(encodedRank, 2, frames);
    // The doubled batch is declared as a second permitted shape, [2, 2, 121] beside [1, 2, 121] at
    // the default size, so the description covers both results.
    const auto encodedDescription = failWhenEncoded
        ? FeatureDescription::multiArray("encoded",
              MultiArrayConstraint::enumerated(MultiArrayDataType::float32, {encodedShape, {2, 2, frames}}))
        : floats("encoded", encodedShape);
    // Echoing the mel input as the channel cache works because cacheChannelShape matches the mel
    // shape; a change to one needs the same change to the other.
    setOutputs(encoder,
        {
            {"encoded", encoding, encodedDescription},
            {"cache_channel_out", countingCaches ? "inputs[\"cache_channel\"] + 1.0" : "mel * 1.0",
                floats("cache_channel_out", cacheChannelShape())},
            {"cache_time_out", "inputs[\"cache_time\"] + 1.0", floats("cache_time_out", {1, 1, 1, 1})},
            {"cache_len_out", "inputs[\"cache_len\"] + 1", ints("cache_len_out", {1})},
        },
        missingOutput);
    encoder.write(folder / "encoder" / "encoder_int8.mlmodelc");

    TinyModel decoder;
    decoder.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
)" + failureWhenFed("inputs[\"token\"]", failWhenFed) + R"(
    token = inputs["token"].float().reshape(1, 1, 1)
    out = torch.cat([token, torch.zeros([1, 639, 1])], 1)
    %RETURN%
)";
    decoder.description.inputs = {
        ints("token", {1, 1}),
        ints("token_length", {1}),
        floats("h_in", {2, 1, 640}),
        floats("c_in", {2, 1, 640}),
    };
    // h_out counts the steps taken and c_out passes through unchanged, so a state that was reset
    // or swapped can be told from one carried on.
    setOutputs(decoder,
        {
            {"decoder_out", "out", floats("decoder_out", {1, 640, 1})},
            {"h_out", "inputs[\"h_in\"] + 1.0", floats("h_out", {2, 1, 640})},
            {"c_out", "inputs[\"c_in\"] * 1.0", floats("c_out", {2, 1, 640})},
        },
        missingOutput);
    decoder.write(folder / "decoder.mlmodelc");

    // The ids 0 to 1024 are compared with k to make logits of 1 at the chosen id and 0 elsewhere.
    std::vector<float> ids(1025);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<float>(i);
    TinyModel joint;
    // In the standard joint, an encoder value of 5.2 picks 5 after token 3 was fed, and blank once
    // 5 itself is the token fed, so the frame ends. The clamp to 1023 keeps an encoder value from
    // picking the blank by itself. With neverBlank, feeding 1023 wraps to 0, and so does feeding
    // the blank 1024.
    joint.source = neverBlank ? R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    k = inputs["decoder"][0, 0, 0] + 1.0
    if bool(k >= 1024.0):
        k = k * 0.0
    logits = (self.ids == k).float()
    %RETURN%
)"
                              : R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    k = torch.clamp(torch.round(inputs["encoder"][0, 0, 0]), 0.0, 1023.0)
    if bool(k == inputs["decoder"][0, 0, 0]):
        k = k * 0.0 + 1024.0
    logits = (self.ids == k).float()
    %RETURN%
)";
    joint.parameters = {{"ids", MultiArray::fromValues({1, 1, 1025}, ids)}};
    joint.description.inputs = {floats("encoder", {1, 2, 1}), floats("decoder", {1, 640, 1})};
    setOutputs(joint, {{"logits", "logits", floats("logits", {1, 1, 1025})}, {"spare", "torch.zeros([1])", floats("spare", {1})}},
        missingOutput);
    joint.write(folder / "joint.mlmodelc");

    // The pieces stop at 1023, so the blank 1024 has no entry.
    writeVocabulary(folder / "tokenizer.json", numberedPieces(1024, ""));
    // The total here is the one the encoder's shapes were built from, so metadata and model agree.
    // Without metadata nothing is written, and a file already in the folder stays.
    if (withMetadata) {
        const auto shape = cacheChannelShape();
        platform::writeFileAtomically(folder / "metadata.json",
            "{\"chunk_mel_frames\": " + std::to_string(chunkMelFrames) + ", \"chunk_ms\": " + std::to_string(chunkMs)
                + ", \"pre_encode_cache\": " + std::to_string(preEncodeCache) + ", \"total_mel_frames\": "
                + std::to_string(total) + ", \"cache_channel_shape\": [1, 128, " + std::to_string(total)
                + "], \"cache_time_shape\": [1, 1, 1, 1]}");
    }
    return folder;
}

} // namespace zerrant::testsupport::StreamingTinyModels
