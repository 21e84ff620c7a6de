/*
 * Writes a chain of tiny speech stages that carry each token's id through to the audio as a
 * constant level, so a test can tell from the samples which token, voice row and voice pack were
 * used. Albert passes ids on, post-Albert adds durations, alignment spreads tokens over frames,
 * and prosody, noise and vocoder each multiply in a style value before the tail repeats each frame
 * as samples. The expected level is computed separately by levelOf, so a changed factor in a stage
 * must be changed there too. The serving functions publish the same files through a loopback hub.
 */
#include "ZerrantAudio/Testing/KokoroTinyModels.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneStage.h"
#include "ZerrantAudio/Testing/G2PTinyModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <cstring>

namespace zerrant::testsupport::KokoroTinyModels {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;
using platform::SizeRange;

namespace {

constexpr auto int32 = MultiArrayDataType::int32;
constexpr auto float16 = MultiArrayDataType::float16;
constexpr auto float32 = MultiArrayDataType::float32;
const SizeRange one{1, 1};
const SizeRange any{1, std::nullopt};
// The width of the small "d" and "t_en" features; only channel 0 of "t_en" carries the token
// level.
const SizeRange two{2, 2};
// Half of a voice pack row: a row holds 128 timbre values followed by 128 prosody values.
const SizeRange style{128, 128};

FeatureDescription kokoroFeature(const char* name, MultiArrayDataType type, std::vector<SizeRange> ranges)
{
    return FeatureDescription::multiArray(name, MultiArrayConstraint::ranged(type, std::move(ranges)));
}

// The body must be indented by four spaces, as it goes straight under the def line. A scripted
// failure is an assert placed before it, so the stage is written like the others and fails only
// when it is run, before it reads its inputs.
void writeKokoroStage(const fs::path& folder, KokoroAneStage stage, std::string body, const Options& options,
    std::vector<FeatureDescription> inputs, std::vector<FeatureDescription> outputs,
    std::vector<std::pair<std::string, MultiArray>> parameters = {})
{
    platform::testsupport::TinyModel model;
    const bool fails = options.failingStage == stage || (stage == KokoroAneStage::alignment && options.alignmentFails);
    model.source = "\ndef forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n"
        + std::string(fails ? "    assert False, \"scripted failure\"\n" : "") + body;
    model.parameters = std::move(parameters);
    model.description.inputs = std::move(inputs);
    model.description.outputs = std::move(outputs);
    model.write(folder / std::string(modelFileName(stage)));
}

} // namespace

std::string vocabJson()
{
    // One key is 'e' followed by a combining mark, with an id of its own, 41, apart from plain 'e'
    // at 14. A lookup that splits the pair therefore gives different ids.
    std::string json = "{\" \": 1, \":\": 2, \"\xc9\x99\": 40, \"e\xcc\x81\": 41";
    for (char c = 'a'; c <= 'z'; ++c)
        json += ", \"" + std::string(1, c) + "\": " + std::to_string(c - 'a' + 10);
    return json + "}";
}

// Both values grow with the row, so a wrong row shows in the level. Row 256 with tag 0 gives
// timbre 1.5 and prosody 0.5; the steps are powers of two, which binary floats hold exactly.
float timbreOfRow(int row, float tag) { return 1.0f + float(row) / 512.0f + tag; }
float prosodyOfRow(int row, float tag) { return 0.25f + float(row) / 1024.0f + tag; }

std::string voicePackBytes(float tag)
{
    std::vector<float> values;
    values.reserve(size_t(KokoroAneConstants::voicePackRowCount) * KokoroAneConstants::styleDimension);
    for (int row = 0; row < KokoroAneConstants::voicePackRowCount; ++row) {
        // Timbre comes first and prosody second. The stages read only element 0 of their style
        // input, so swapping the halves would change the level, while a shift within a half would
        // not.
        values.insert(values.end(), 128, timbreOfRow(row, tag));
        values.insert(values.end(), 128, prosodyOfRow(row, tag));
    }
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

float levelOf(int32_t tokenId, int row, float tag)
{
    const float timbre = timbreOfRow(row, tag);
    return float(tokenId + 1) * prosodyOfRow(row, tag) * timbre * timbre;
}

void writeStages(const fs::path& folder, const Options& options)
{
    using Stage = KokoroAneStage;
    // A masked-out id becomes 0 here, which the id check in the next stage then catches unless the
    // id was 0 anyway.
    writeKokoroStage(folder, Stage::albert, R"(
    ids = inputs["input_ids"].float() * inputs["attention_mask"].float()
    return {"bert_dur": ids.unsqueeze(2)}
)", options, {kokoroFeature("input_ids", int32, {one, any}), kokoroFeature("attention_mask", int32, {one, any})},
        {kokoroFeature("bert_dur", float16, {one, any, one})});

    // Indexed by token id, not by position in the text; ids past the end use the last entry. The
    // default of 2 frames becomes 4 at speed 0.5.
    std::vector<float> durations = options.durations;
    if (durations.empty())
        durations.assign(vocabularySize, 2.0f);
    // One is added to each id so that token 0 is still audible. The style input is multiplied by
    // zero: it is read without affecting the level.
    writeKokoroStage(folder, Stage::postAlbert, R"(
    ids = inputs["bert_dur"].reshape([-1]).round().long()
    assert bool(torch.all(ids == inputs["input_ids"].reshape([-1]).long()))
    assert bool(torch.all(inputs["attention_mask"] == 1))
    n = ids.size(0)
    speed = inputs["speed"].reshape([-1])[0]
    duration = self.durations.index_select(0, ids.clamp(0, self.durations.size(0) - 1)) / speed
    t_en = torch.cat([(ids.float() + 1.0).reshape([1, 1, n]), torch.zeros([1, 1, n]) + inputs["style_s"][0, 0] * 0.0], 1)
    return {"duration": duration.reshape([1, n]), "d": torch.ones([1, n, 2]), "t_en": t_en}
)", options,
        {kokoroFeature("bert_dur", float16, {one, any, one}), kokoroFeature("input_ids", int32, {one, any}),
            kokoroFeature("style_s", float16, {one, style}), kokoroFeature("speed", float16, {one}),
            kokoroFeature("attention_mask", int32, {one, any})},
        {kokoroFeature("duration", float32, {one, any}), kokoroFeature("d", float16, {one, any, two}),
            kokoroFeature("t_en", float16, {one, two, any})},
        {{"durations", MultiArray::fromValues({int64_t(durations.size())}, std::span<const float>(durations))}});

    // A frame's token is the number of tokens that have already ended. Durations [2, 0, 1] give
    // ends [2, 2, 3] and frames [0, 0, 2], so a token of zero length gets no frame. The total
    // comes from the last end, so at least one token is needed.
    writeKokoroStage(folder, Stage::alignment, R"(
    dur = inputs["pred_dur"].reshape([-1]).long()
    n = dur.size(0)
    ends = torch.cumsum(dur, 0)
    total = int(ends[n - 1].item())
    token_of_frame = (torch.arange(total).unsqueeze(0) >= ends.unsqueeze(1)).long().sum(0)
    alignment = (torch.arange(n).unsqueeze(1) == token_of_frame.unsqueeze(0)).float()
    assert inputs["d"].size(1) == n
    en = torch.matmul(inputs["t_en"].reshape([2, n]), alignment).reshape([1, 2, total])
    return {"en": en, "asr": en}
)", options,
        {kokoroFeature("pred_dur", int32, {one, any}), kokoroFeature("d", float16, {one, any, two}),
            kokoroFeature("t_en", float16, {one, two, any})},
        {kokoroFeature("en", float16, {one, two, any}), kokoroFeature("asr", float16, {one, two, any})});

    // F0 at two values per frame, as the real prosody stage gives it.
    writeKokoroStage(folder, Stage::prosody, R"(
    level = inputs["en"][:, 0, :] * inputs["style_s"][0, 0]
    frames = level.size(1)
    f0 = level.unsqueeze(2).repeat(1, 1, 2).reshape([1, 2 * frames])
    return {"F0": f0, "N": f0 * 0.0}
)", options, {kokoroFeature("en", float16, {one, two, any}), kokoroFeature("style_s", float16, {one, style})},
        {kokoroFeature("F0", float16, {one, any}), kokoroFeature("N", float16, {one, any})});

    // The draws must match the F0 curve in length and lie strictly between 0 and 1; a single 0 or
    // 1 fails the prediction. They are scaled by 0.001 to stay far below the token levels, which
    // are steps of whole ids times style.
    writeKokoroStage(folder, Stage::noise, R"(
    f0 = inputs["F0_curve"]
    n = f0.size(1)
    draws = inputs["random_uniform"]
    assert draws.size(1) == n
    assert bool(torch.all(draws > 0.0)) and bool(torch.all(draws < 1.0))
    harmonic = (f0 * inputs["style_timbre"][0, 0]).reshape([1, 1, n])
    return {"x_source_0": harmonic, "x_source_1": draws.reshape([1, 1, n]) * 0.001}
)", options,
        {kokoroFeature("F0_curve", float32, {one, any}), kokoroFeature("style_timbre", float32, {one, style}),
            kokoroFeature("random_uniform", float32, {one, any, one})},
        {kokoroFeature("x_source_0", float16, {one, one, any}), kokoroFeature("x_source_1", float16, {one, one, any})});

    // The name is changed in both the returned dictionary and the description, so the model stays
    // consistent in itself and only a caller asking for "x_pre" misses it.
    const std::string vocoderOutput = options.vocoderWithoutXPre ? "x_pre_other" : "x_pre";
    // Each source must hold exactly two values per "asr" frame, or the reshape fails; the pairs
    // are averaged back to one value, so 6 values give 3 frames. F0 and N are multiplied by zero
    // and leave finite levels unchanged, but a NaN or infinity in them would still reach the
    // output.
    writeKokoroStage(folder, Stage::vocoder, R"(
    frames = inputs["asr"].size(2)
    harmonic = inputs["x_source_0"].reshape([frames, 2]).mean(1)
    noise = inputs["x_source_1"].reshape([frames, 2]).mean(1)
    unused = inputs["F0_curve"].sum() * 0.0 + inputs["N_pred"].sum() * 0.0
    x = harmonic * inputs["style_timbre"][0, 0] + noise + unused
    return {")" + vocoderOutput + R"(": x.reshape([1, 1, frames])}
)", options,
        {kokoroFeature("asr", float16, {one, two, any}), kokoroFeature("F0_curve", float16, {one, any}),
            kokoroFeature("N_pred", float16, {one, any}), kokoroFeature("x_source_0", float16, {one, one, any}),
            kokoroFeature("x_source_1", float16, {one, one, any}), kokoroFeature("style_timbre", float16, {one, style})},
        {kokoroFeature(vocoderOutput.c_str(), float32, {one, one, any})});

    // Each frame becomes 600 equal samples, so a token of the default 2 frames fills 1200 samples
    // at speed 1.
    writeKokoroStage(folder, Stage::tail, R"(
    x = inputs["x_pre"]
    frames = x.size(2)
    return {"audio": x.reshape([frames, 1]).repeat(1, 600).reshape([1, frames * 600])}
)", options, {kokoroFeature("x_pre", float32, {one, one, any})}, {kokoroFeature("audio", float32, {one, any})});
}

void writeEnglishSet(const fs::path& modelFolder, const Options& options)
{
    writeStages(modelFolder, options);
    platform::writeFileAtomically(modelFolder / "vocab.json", vocabJson());
    platform::writeFileAtomically(modelFolder / "af_heart.bin", voicePackBytes());
}

void serveStages(platform::testsupport::LoopbackHub& hub, const std::string& subPath, const Options& options)
{
    platform::TemporaryFolder folder;
    writeStages(folder.path(), options);
    // The vocabulary goes beside the stages under the same sub path. No voice pack is added here;
    // serveEnglish adds its own.
    platform::writeFileAtomically(folder.path() / "vocab.json", vocabJson());
    hub.addFolder(std::string(KokoroAneConstants::repoId), folder.path(), subPath);
}

void serveEnglish(platform::testsupport::LoopbackHub& hub, const Options& options)
{
    const std::string repo(KokoroAneConstants::repoId);
    serveStages(hub, "ANE", options);
    hub.add(repo, "ANE/af_heart.bin", voicePackBytes());
    // The tag of 0.5 sets this voice apart from the first: 'a' at row 0 has level 11 * 0.75 * 2.25
    // = 18.5625 instead of 2.75.
    hub.add(repo, "ANE/bf_test.bin", voicePackBytes(0.5f));
    platform::TemporaryFolder g2p;
    // The options shape the speech stages only; the G2P pair uses its defaults and is added
    // without the "ANE" sub path.
    G2PTinyModels::writeEnglish(g2p.path());
    hub.addFolder(repo, g2p.path());
}

} // namespace zerrant::testsupport::KokoroTinyModels
