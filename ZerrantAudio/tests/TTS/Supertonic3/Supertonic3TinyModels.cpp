#include "Supertonic3TinyModels.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyleData.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"

namespace zerrant::testsupport::Supertonic3Tiny {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;

namespace {

FeatureDescription tinyFixed(const char* name, MultiArrayDataType type, std::vector<int64_t> shape)
{
    return FeatureDescription::multiArray(name, type, std::move(shape));
}

// Any shape.
FeatureDescription tinyFlexible(const std::string& name, MultiArrayDataType type = MultiArrayDataType::float32)
{
    MultiArrayConstraint constraint;
    constraint.dataType = type;
    return FeatureDescription::multiArray(name, constraint);
}

// Renaming the chosen output, in both the source and the description, gives a model that runs but
// lacks the name the caller looks up.
std::string supertonicOutputName(const Options& options, const std::string& name)
{
    return options.missingOutput == name ? "other" : name;
}

// The search restarts from the front after each replacement, so name must not itself contain the
// placeholder or the loop would not end.
std::string supertonicWithOutputName(std::string source, const std::string& name)
{
    for (auto at = source.find("%OUT%"); at != std::string::npos; at = source.find("%OUT%"))
        source.replace(at, 5, name);
    return source;
}

void supertonicWriteTinyModel(const fs::path& folder, std::string source, std::vector<FeatureDescription> inputs,
    std::vector<FeatureDescription> outputs, std::vector<std::pair<std::string, MultiArray>> parameters = {})
{
    platform::testsupport::TinyModel model;
    model.source = std::move(source);
    model.parameters = std::move(parameters);
    model.description.inputs = std::move(inputs);
    model.description.outputs = std::move(outputs);
    model.write(folder);
}

} // namespace

// Terms multiplied by 0.0 make a model read an input without changing its result. This holds for
// finite inputs only, as NaN or infinity times zero is NaN.
void writeModels(const fs::path& assets, const Options& options)
{
    const auto ids = tinyFixed("text_ids", MultiArrayDataType::int32, {1, 128});
    const auto mask = tinyFixed("text_mask", MultiArrayDataType::float32, {1, 1, 128});
    const auto ttl = tinyFixed("style_ttl", MultiArrayDataType::float32, {1, 50, 256});
    const auto dp = tinyFixed("style_dp", MultiArrayDataType::float32, {1, 8, 16});
    const auto emb = tinyFixed("text_emb", MultiArrayDataType::float32, {1, 1, 8});

    // The mask's sum is the number of real code points, so the duration is count × scale + bias:
    // 15 × 0.05 + 0 = 0.75. Scale and bias go in as parameters, which lets tests pass NaN or
    // infinity without spelling them in the source.
    const auto duration = supertonicOutputName(options, "duration");
    supertonicWriteTinyModel(assets / "DurationPredictor.mlmodelc", supertonicWithOutputName(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    total = inputs["text_mask"].sum(dim=[1, 2]) + inputs["style_dp"].sum() * 0.0 + inputs["text_ids"].sum() * 0.0
    return {"%OUT%": total * self.scale + self.bias}
)",
                                                                        duration),
        {ids, mask, dp}, {tinyFlexible(duration)},
        {{"scale", MultiArray::fromValues({1}, std::vector<float>{options.durationScale})},
            {"bias", MultiArray::fromValues({1}, std::vector<float>{options.durationBias})}});

    // The result is the first 8 mask values doubled, with shape [1, 1, 8]. The fixed description
    // matches what the estimator takes; a renamed output gets a flexible one.
    const auto textEmb = supertonicOutputName(options, "text_emb");
    supertonicWriteTinyModel(assets / "TextEncoder.mlmodelc", supertonicWithOutputName(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"%OUT%": inputs["text_mask"][:, :, 0:8] * 2.0 + inputs["style_ttl"][:, 0:1, 0:8] * 0.0}
)",
                                                                  textEmb),
        {ids, mask, ttl}, {textEmb == "text_emb" ? emb : tinyFlexible(textEmb)});

    // The output takes only its shape from the noisy latent: each unmasked value is current_step +
    // 1. Noise is thus gone after one step, and the last of n steps, numbered n - 1, leaves n.
    std::string estimate = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["noisy_latent"]
    step = inputs["current_step"].reshape([1, 1, 1]) + 1.0
    out = step * inputs["latent_mask"].expand_as(x) + inputs["text_emb"].sum() * 0.0
    %SHAPE%
    return {"%OUT%": out}
)";
    const char* shape = "";
    auto estimatorType = MultiArrayDataType::float32;
    switch (options.estimator) {
    case Estimator::normal: break;
    case Estimator::wrongSize: shape = "out = out[:, 1:, :]"; break;
    // Changes just the declared type; the source still computes in float32.
    case Estimator::float16: estimatorType = MultiArrayDataType::float16; break;
    case Estimator::transposed:
        // The offset of 1000 per channel makes a misread layout visible. Transposing, copying and
        // transposing back restores the logical shape but leaves the memory in the other order.
        // The inserted lines must keep the four-space indent of the Python body.
        shape = "channels = torch.arange(x.size(1)).float().reshape([1, -1, 1]) * 1000.0\n"
                "    out = (out + channels * inputs[\"latent_mask\"]).transpose(1, 2).contiguous().transpose(1, 2)";
        break;
    }
    // The placeholder is 7 characters long and occurs once. For the normal model it is replaced by
    // nothing, leaving a blank line.
    estimate.replace(estimate.find("%SHAPE%"), 7, shape);
    const auto denoised = supertonicOutputName(options, "denoised_latent");
    supertonicWriteTinyModel(assets / "VectorEstimator.mlmodelc", supertonicWithOutputName(estimate, denoised),
        {tinyFlexible("noisy_latent"), emb, ttl, tinyFlexible("latent_mask"), mask,
            tinyFixed("current_step", MultiArrayDataType::float32, {1}), tinyFixed("total_step", MultiArrayDataType::float32, {1})},
        {tinyFlexible(denoised, estimatorType)});

    const auto wav = supertonicOutputName(options, "wav");
    const std::string frame = std::to_string(options.samplesPerFrame);
    // The plain vocoder repeats channel 0 of each frame samplesPerFrame times, so 11 frames of
    // 3072 give [1, 33792]. The transposed one adds the frame number and returns a [frames,
    // samples] view whose memory still runs across frames, so it must be read through its strides.
    const std::string vocode = options.transposedWav ? R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["latent"][0, 0, :]
    t = torch.arange(x.size(0)).float()
    frames = (x + t).unsqueeze(0).expand([%FRAME%, x.size(0)]).contiguous()
    return {"%OUT%": frames.t()}
)"
                                                     : R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["latent"][:, 0:1, :]
    return {"%OUT%": x.transpose(1, 2).repeat([1, 1, %FRAME%]).reshape([1, -1])}
)";
    auto vocoder = supertonicWithOutputName(vocode, wav);
    // Each source holds this placeholder once, so a single replacement is enough.
    vocoder.replace(vocoder.find("%FRAME%"), 7, frame);
    supertonicWriteTinyModel(assets / "Vocoder.mlmodelc", vocoder, {tinyFlexible("latent")}, {tinyFlexible(wav)});
}

// A JSON array of 12800 numbers in which code point v has id v + 1, the same mapping the tests use
// in memory.
std::string indexerJson()
{
    std::string json = "[";
    for (int v = 0; v < 0x3200; ++v)
        json += (v ? "," : "") + std::to_string(v + 1);
    return json + "]";
}

// The chunk sizes multiply to 512 × 6 = 3072 samples per latent frame, and 24 × 6 gives the
// latent's 144 channels. Tests elsewhere count on these numbers, so change them together.
std::string configJson(int64_t sampleRate)
{
    return R"({"ae": {"sample_rate": )" + std::to_string(sampleRate)
        + R"(, "base_chunk_size": 512}, "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})";
}

void writeAssets(const fs::path& assets, int64_t sampleRate, const Options& options)
{
    // The folder has to exist before anything is written into it.
    fs::create_directories(assets);
    writeModels(assets, options);
    platform::writeFileAtomically(assets / "unicode_indexer.json", indexerJson());
    // A sample rate of zero or less leaves the config out, giving an asset folder without
    // tts.json.
    if (sampleRate > 0)
        platform::writeFileAtomically(assets / "tts.json", configJson(sampleRate));
}

void serveAssets(platform::testsupport::LoopbackHub& hub, const fs::path& scratch, int64_t sampleRate, const Options& options)
{
    // The files must be in scratch before the folder is added to the hub.
    writeAssets(scratch, sampleRate, options);
    hub.addFolder(hubRepo, scratch);
}

fs::path writeVoiceStyle(const fs::path& file)
{
    // Holds the same numbers as voiceStyle(), but nested as [1][50][256] and [1][8][16] the way
    // the file format stores them. Keep the two in step if tests compare a loaded style with the
    // one in memory.
    Supertonic3VoiceStyleData data;
    data.styleTtl = {std::vector(1, std::vector(50, std::vector<float>(256, 0.1f))), {1, 50, 256}, "float32"};
    data.styleDp = {std::vector(1, std::vector(8, std::vector<float>(16, -0.2f))), {1, 8, 16}, "float32"};
    platform::writeFileAtomically(file, data.encode());
    return file;
}

Supertonic3VoiceStyle voiceStyle()
{
    // Flat values must match their shapes: 50 × 256 = 12800 and 8 × 16 = 128. The two parts use
    // different values, so mixing them up can be noticed.
    return {"tiny", std::vector<float>(12800, 0.1f), {1, 50, 256}, std::vector<float>(128, -0.2f), {1, 8, 16}};
}

} // namespace zerrant::testsupport::Supertonic3Tiny
