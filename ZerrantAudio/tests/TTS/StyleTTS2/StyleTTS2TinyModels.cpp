#include "StyleTTS2TinyModels.h"

#include "ZerrantAudio/Testing/G2PTinyModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <map>
#include <memory>
#include <mutex>

namespace zerrant::testsupport::StyleTTS2TinyModels {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;

namespace {

const std::string voiceRepository = "ZerrantInference/StyleTTS-2-coreml";
const std::string voiceFolder = "iteration_3/compiled";
const std::string kokoroRepository = "ZerrantInference/kokoro-82m-coreml";

// Sets the element type and no shape limits, so an output of an odd shape is not ruled out by the
// model's own description.
FeatureDescription anyShape(const std::string& name, MultiArrayDataType type = MultiArrayDataType::float32)
{
    MultiArrayConstraint constraint;
    constraint.dataType = type;
    return FeatureDescription::multiArray(name, constraint);
}

void replaceAll(std::string& text, const std::string& key, const std::string& value)
{
    // The search resumes behind the inserted value, so a value containing the key isn't replaced
    // again. The key must not be empty, as an empty one matches everywhere and the loop would not
    // end.
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

void writeTextEncoder(const fs::path& folder, bool transposed, bool odd)
{
    platform::testsupport::TinyModel model;
    // Channel c holds each id times c + 1. The term called wrong is 0 when input_lengths sums to
    // the token count and text_mask is all zeros; a length of 12 for 10 tokens would add 2000 to
    // every value.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    ids = inputs["tokens"].float()
    n = ids.size(1)
    wrong = (inputs["input_lengths"].float().sum() - float(n)).abs() + inputs["text_mask"].abs().sum()
    scale = torch.arange(1, 5).float()
    %BODY%
    %RESULT%
)";
    // The odd form flattens the 4 * n values and appends one zero, which gives [1, 41] for ten
    // tokens and so has neither the rank nor the size of [1, C, 10].
    replaceAll(model.source, "%RESULT%",
        odd ? R"(return {"t_en": torch.cat([(t_en + wrong * 1000.0).reshape([4 * n]), torch.zeros([1])]).reshape([1, 4 * n + 1])})"
            : R"(return {"t_en": t_en + wrong * 1000.0})");
    // Both forms hold the same value at each index. The transposed one is built as [1, n, 4] and
    // then has its axes swapped, so a reader must follow the strides instead of assuming
    // channel-major memory.
    replaceAll(model.source, "%BODY%",
        transposed ? "t_en = (ids.reshape([1, n, 1]) * scale.reshape([1, 1, 4])).transpose(1, 2)"
                   : "t_en = ids.reshape([1, 1, n]) * scale.reshape([1, 4, 1])");
    model.description.inputs = {anyShape("tokens", MultiArrayDataType::int32), anyShape("input_lengths", MultiArrayDataType::int32),
        anyShape("text_mask")};
    model.description.outputs = {anyShape("t_en")};
    model.write(folder);
}

void writeBert(const fs::path& folder, bool wide, bool empty)
{
    platform::testsupport::TinyModel model;
    // Puts the masked ids in channel 0 and the mask in channel 1, and leaves the other six at
    // zero. The same source serves every token axis because t is read from the input.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mask = inputs["attention_mask"].float()
    x = inputs["tokens"].float() * mask
    t = x.size(1)
    channels = torch.zeros([1, t, 8])
    channels[:, :, 0] = x
    channels[:, :, 1] = mask
    %DEN%
    return {"var_9": d_en, "var_10": channels}
)";
    // The wide form is fixed at 64 columns, so it mismatches on the 57 axis but would fit the 64
    // one. The normal form repeats the ids in six channels; contiguous() gives each its own
    // memory, as expand alone shares one row.
    replaceAll(model.source, "%DEN%",
        wide        ? "d_en = torch.zeros([1, 6, 64])"
            : empty ? "d_en = torch.zeros([0, 6, t])"
                    : "d_en = x.reshape([1, 1, t]).expand([1, 6, t]).contiguous()");
    model.description.inputs = {anyShape("tokens", MultiArrayDataType::int32), anyShape("attention_mask", MultiArrayDataType::int32)};
    model.description.outputs = {anyShape("var_9"), anyShape("var_10")};
    model.write(folder);
}

void writeRefEncoder(const fs::path& folder, bool shortStyle)
{
    platform::testsupport::TinyModel model;
    // Entry i is the mean of band i modulo 80, plus i / 100. Entry 83 of a mel whose band 3
    // averages 1.3 is thus 2.13. The added term keeps entries 3, 83, 163 and 243 apart although
    // they share a band.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    means = inputs["mel"][0, 0].mean(1)
    index = torch.arange(256)
    style = (means[torch.remainder(index, 80)] + index.float() / 100.0).reshape([1, 256])
    return {"ref_s": style%CUT%}
)";
    replaceAll(model.source, "%CUT%", shortStyle ? "[:, :255]" : "");
    model.description.inputs = {anyShape("mel")};
    model.description.outputs = {anyShape("ref_s")};
    model.write(folder);
}

void writeSampler(const fs::path& folder)
{
    platform::testsupport::TinyModel model;
    // The prediction is the initial noise plus the reference style, so a test can compute it from
    // a seed. The other inputs are multiplied by zero: they don't change finite results, but must
    // be present, and a NaN in them would spread to the output.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    aux = inputs["noises_aux"].sum() * 0.0 + inputs["embedding"].sum() * 0.0
    return {"s_pred": inputs["noise_init"].reshape([1, 256]) + inputs["features"] + aux}
)";
    model.description.inputs = {anyShape("noise_init"), anyShape("noises_aux"), anyShape("embedding"), anyShape("features")};
    model.description.outputs = {anyShape("s_pred")};
    model.write(folder);
}

void writeDurationPredictor(const fs::path& folder, Variant variant)
{
    platform::testsupport::TinyModel model;
    // Reads the ids back from the first channel of d_en and gives each token id % 3 + 1 frames.
    // That many of the 50 logits are 20 and the rest -20, so their sigmoids are almost exactly 1
    // and 0 and sum to the frame count. Id 5 gets three high logits.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    ids = inputs["d_en"][0, 0]
    n = ids.size(0)
    frames = torch.remainder(ids, 3.0) + 1.0
    channel = torch.arange(50).float().reshape([1, 1, 50])
    logits = torch.where(channel < frames.reshape([1, n, 1]), 20.0, -20.0)
    d = ids.reshape([1, n, 1]) * torch.arange(1, 4).float().reshape([1, 1, 3])
    logits = logits + inputs["s"].sum() * 0.0
    %EXTRA%
    return {"duration_logits": logits, "d_pred": d}
)";
    // Repeating the first token's row turns 10 rows into 11; slicing to [:0] keeps the other sizes
    // but leaves a batch of zero.
    replaceAll(model.source, "%EXTRA%",
        variant == Variant::logitsForOtherCount ? "logits = torch.cat([logits, logits[:, :1]], 1)"
            : variant == Variant::emptyLogits   ? "logits = logits[:0]"
                                                : "");
    model.description.inputs = {anyShape("d_en"), anyShape("s"), anyShape("text_mask")};
    model.description.outputs = {anyShape("duration_logits"), anyShape("d_pred")};
    model.write(folder);
}

void writeSource(const fs::path& folder, bool twoOutputs)
{
    platform::testsupport::TinyModel model;
    // Takes the frame count from the third axis of en and fills f0 with the first style value,
    // which carries the prosodic half onward. The reshape of source_noise fails unless it holds
    // exactly 300 values per frame, for example 1800 for 6 frames.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    en = inputs["en"]
    frames = en.size(2)
    f0 = torch.zeros([1, 2 * frames]) + inputs["s"][0, 0]
    noise = en[0, 0].reshape([frames, 1]).expand([frames, 2]).reshape([1, 2 * frames])
    har = inputs["source_noise"].reshape([1, 1, 300 * frames]) + 1.0
    %RETURN%
)";
    replaceAll(model.source, "%RETURN%",
        twoOutputs ? R"(return {"c_har": har, "a_f0": f0})" : R"(return {"c_har": har, "a_f0": f0, "b_noise": noise})");
    // source_noise alone has a described shape: its last axis is at least 300, one frame's worth,
    // with no upper bound.
    model.description.inputs = {anyShape("en"), anyShape("s"),
        FeatureDescription::multiArray("source_noise",
            MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {1, 1}, {300, std::nullopt}}))};
    model.description.outputs = {anyShape("c_har"), anyShape("a_f0")};
    // Declared only when the source returns it, so that the two-output variant is consistent in
    // itself and just the number of outputs is off.
    if (!twoOutputs)
        model.description.outputs.push_back(anyShape("b_noise"));
    model.write(folder);
}

void writeDecoderPre(const fs::path& folder, bool wide)
{
    platform::testsupport::TinyModel model;
    // Spreads the first f0 value over 512 channels and two columns per frame, so it is still
    // readable at x[0, 0, 0] in the upsampler. The wide form adds one column.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames = inputs["asr"].size(2)
    rest = inputs["n_pred"].sum() * 0.0 + inputs["ref"].sum() * 0.0
    return {"x_pre": torch.zeros([1, 512, 2 * frames%PLUS%]) + inputs["f0_pred"][0, 0] + rest}
)";
    replaceAll(model.source, "%PLUS%", wide ? " + 1" : "");
    model.description.inputs = {anyShape("asr"), anyShape("f0_pred"), anyShape("n_pred"), anyShape("ref")};
    model.description.outputs = {anyShape("x_pre")};
    model.write(folder);
}

void writeDecoderUpsample(const fs::path& folder, Variant variant)
{
    platform::testsupport::TinyModel model;
    // Sample k is k / 1000 plus the first acoustic style value plus the value carried in x_pre.
    // The ramp makes position visible: cutting 50 samples from the front instead of the end would
    // raise the first sample by 0.05.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x_pre"]
    length = %LENGTH%
    ramp = torch.arange(length).float() / 1000.0
    wave = ramp + inputs["ref"][0, 0] + x[0, 0, 0] + inputs["har_source"].sum() * 0.0
    return {"waveform": wave.reshape([1, length])}
)";
    // Normal length is 150 per column plus 50, so 12 columns give 1850. The fixed lengths 51 and
    // 50 leave one sample and none once 50 are cut.
    replaceAll(model.source, "%LENGTH%",
        variant == Variant::shortWaveform ? "51" : variant == Variant::silentWaveform ? "50" : "150 * x.size(2) + 50");
    model.description.inputs = {anyShape("x_pre"), anyShape("ref"), anyShape("har_source")};
    model.description.outputs = {anyShape("waveform")};
    model.write(folder);
}

// Folder names are part of the contract with the store and with defaultFolders, so a renamed model
// has to change in each place.
void writeAll(const fs::path& folder, Variant variant)
{
    writeTextEncoder(folder / "text_encoder_fp16.mlmodelc", variant == Variant::transposedTextEncoder,
        variant == Variant::oddTextEncoder);
    const bool wide = variant == Variant::wideDEn;
    writeBert(folder / "bert_fp16.mlmodelc", wide, variant == Variant::emptyDEn);
    writeRefEncoder(folder / "ref_encoder_fp16.mlmodelc", variant == Variant::shortStyle);
    writeSampler(folder / "fused_diffusion_sampler_fp16.mlmodelc");
    writeDurationPredictor(folder / "duration_predictor_fp16.mlmodelc", variant);
    writeSource(folder / "fused_f0n_har_source.mlmodelc", variant == Variant::twoSourceOutputs);
    writeDecoderPre(folder / "decoder_pre_fp16.mlmodelc", variant == Variant::wideXPre);
    writeDecoderUpsample(folder / "decoder_upsample_fp16.mlmodelc", variant);
    // Only bert and the sampler get a model per token axis. Their sources equal the default ones;
    // just the folder names differ.
    for (const int bucket : {64, 128, 256}) {
        writeBert(folder / ("bert_fp16_t" + std::to_string(bucket) + ".mlmodelc"), wide, variant == Variant::emptyDEn);
        writeSampler(folder / ("fused_diffusion_sampler_fp16_t" + std::to_string(bucket) + ".mlmodelc"));
    }
}

// Separates the eight default models from the per-axis ones when copying. A default model absent
// from this list would be skipped unless the per-axis models are copied too.
const std::vector<std::string> defaultFolders{"text_encoder_fp16.mlmodelc", "bert_fp16.mlmodelc", "ref_encoder_fp16.mlmodelc",
    "fused_diffusion_sampler_fp16.mlmodelc", "duration_predictor_fp16.mlmodelc", "fused_f0n_har_source.mlmodelc",
    "decoder_pre_fp16.mlmodelc", "decoder_upsample_fp16.mlmodelc"};

} // namespace

// Mirrors the tiny duration predictor, so both must change together. Ids must not be negative: C++
// gives -1 % 3 = -1, whereas torch.remainder gives 2.
std::vector<int64_t> durationsOf(std::span<const int32_t> ids)
{
    std::vector<int64_t> durations;
    for (const auto id : ids)
        durations.push_back(id % 3 + 1);
    return durations;
}

// Ids 4, 3 and 5 give 2 + 1 + 3 = 6 frames. No ids give 0.
int64_t framesOf(std::span<const int32_t> ids)
{
    int64_t frames = 0;
    for (const auto d : durationsOf(ids))
        frames += d;
    return frames;
}

// The static map owns the folders until the process ends, which keeps a returned path usable after
// the lock is released. The lock also covers the writing, so a second caller for the same variant
// waits for finished models.
const fs::path& modelsFolder(Variant variant)
{
    static std::mutex mutex;
    static std::map<Variant, std::unique_ptr<platform::testsupport::TemporaryFolder>> folders;
    std::lock_guard lock(mutex);
    auto& folder = folders[variant];
    if (!folder) {
        // Stored in the map only after writeAll returns. If writing throws, the entry stays null
        // and the next call starts over with a new folder.
        auto written = std::make_unique<platform::testsupport::TemporaryFolder>();
        writeAll(written->path(), variant);
        folder = std::move(written);
    }
    return folder->path();
}

fs::path modelFolder(const std::string& name, Variant variant) { return modelsFolder(variant) / name; }

// Gives a test its own files, which it may alter without touching the shared ones. Repeating a
// copy overwrites matching files but removes nothing, so per-axis models from an earlier call stay
// in the target.
void copyDefaults(const fs::path& target, bool withBuckets, Variant variant)
{
    fs::create_directories(target);
    for (const auto& entry : fs::directory_iterator(modelsFolder(variant))) {
        const auto name = entry.path().filename().string();
        const bool isDefault = std::find(defaultFolders.begin(), defaultFolders.end(), name) != defaultFolders.end();
        if (isDefault || withBuckets)
            fs::copy(entry.path(), target / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

// Serves the variant's whole folder, per-axis models included.
void serveVoice(platform::testsupport::LoopbackHub& hub, Variant variant)
{
    hub.addFolder(voiceRepository, modelsFolder(variant), voiceFolder);
}

void serveKokoro(platform::testsupport::LoopbackHub& hub, const std::string& lexiconJson)
{
    static std::once_flag written;
    static std::unique_ptr<platform::testsupport::TemporaryFolder> g2p;
    // If writing throws, the flag stays unset and the next call tries again with a fresh folder.
    // Later calls reuse the same models for any hub.
    std::call_once(written, [] {
        g2p = std::make_unique<platform::testsupport::TemporaryFolder>();
        G2PTinyModels::writeEnglish(g2p->path());
    });
    hub.addFolder(kokoroRepository, g2p->path());
    // An empty text means that no lexicon is added, which lets a test run without that file.
    if (!lexiconJson.empty())
        hub.add(kokoroRepository, "us_lexicon_cache.json", lexiconJson);
}

} // namespace zerrant::testsupport::StyleTTS2TinyModels
