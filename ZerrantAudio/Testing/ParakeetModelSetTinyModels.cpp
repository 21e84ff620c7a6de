/*
 * Assembles complete speech model folders for a given model version out of tiny generated
 * networks, and serves them from a loopback hub. The preprocessor reduces audio to one mean level
 * per 1280 samples, and the encoder passes that level on in hidden channel 0 with zeros elsewhere,
 * so an encoder frame can be traced back to its samples. Versions with a fused encoder get both
 * steps in a single preprocessor model. Decoder and joint are placeholders unless the caller
 * supplies ready model folders to copy in, and file names, blank id and repository id are all
 * looked up from the version.
 */
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"

#include "ZerrantAudio/ASR/Parakeet/AsrModelFiles.h"
#include "ZerrantAudio/Models/ModelNames.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"

namespace zerrant::testsupport::ParakeetModelSetTinyModels {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;
using platform::SizeRange;

namespace {

constexpr auto float32 = MultiArrayDataType::float32;
constexpr auto int32 = MultiArrayDataType::int32;

const SizeRange one{1, 1};
// Starts at 0 because an audio length of 0 yields no frames, and that empty result must still fit
// the declared outputs.
const SizeRange anyCount{0, std::nullopt};

SizeRange exactly(int64_t size) { return {size, size}; }

FeatureDescription ranged(const char* name, MultiArrayDataType type, std::vector<SizeRange> ranges)
{
    return FeatureDescription::multiArray(name, MultiArrayConstraint::ranged(type, std::move(ranges)));
}

FeatureDescription length(const char* name) { return FeatureDescription::multiArray(name, int32, {1}); }

// The audio needs at least one sample and has no upper limit unless a caller passes its own
// constraint.
std::vector<FeatureDescription> audioInputs(const MultiArrayConstraint& audioSignal = audioSignalUpTo(std::nullopt))
{
    return {FeatureDescription::multiArray("audio_signal", audioSignal), length("audio_length")};
}

// The frame levels of the audio as `level` [1, 1, t].
const char* frameLevels = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["audio_signal"].reshape([-1])
    n = int(inputs["audio_length"].reshape([-1])[0].item())
    t = max(0, (n + 1279) // 1280)
    need = t * 1280
    if need > x.size(0):
        x = torch.cat([x, torch.zeros([need - x.size(0)], dtype=x.dtype)])
    level = torch.mean(x[0:need].reshape([1, 1, t, 1280]), [3])
)";

// Hidden size is pinned and the frame count left open; just the order of the last two axes depends
// on the layout.
FeatureDescription encoderOutput(int64_t hidden, EncoderLayout layout)
{
    return layout == EncoderLayout::hiddenFirst ? ranged("encoder", float32, {one, exactly(hidden), anyCount})
                                                : ranged("encoder", float32, {one, anyCount, exactly(hidden)});
}

fs::path copyModel(const fs::path& from, const fs::path& to)
{
    // With the target folder in place, fs::copy puts the contents of `from` directly into it.
    // Files of the same name are overwritten, while other files already in the target stay.
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return to;
}

} // namespace

MultiArrayConstraint audioSignalUpTo(std::optional<int64_t> maxSamples)
{
    return MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {1, maxSamples}});
}

fs::path writePreprocessor(const fs::path& folder, const MultiArrayConstraint& audioSignal)
{
    platform::testsupport::TinyModel model;
    // Frames round up: 1281 samples give t = 2, the audio is padded with zeros to 2560, and frame
    // 1 holds its single sample divided by 1280. The length is built with dtype=3, PyTorch's
    // number for int32, to match the declared type.
    model.source = std::string(frameLevels) + R"(
    return {"mel": level, "mel_length": torch.tensor([t], dtype=3)}
)";
    model.description.inputs = audioInputs(audioSignal);
    model.description.outputs = {ranged("mel", float32, {one, one, anyCount}), length("mel_length")};
    return model.write(folder / std::string(ModelNames::ASR::preprocessorFile));
}

fs::path writePreprocessor(const fs::path& folder, std::optional<int64_t> maxSamples)
{
    return writePreprocessor(folder, audioSignalUpTo(maxSamples));
}

fs::path writeCodedPreprocessor(const fs::path& folder, float gain)
{
    platform::testsupport::TinyModel model;
    // The gain marks which preprocessor made the features. The length rounds down while the frames
    // round up: 3000 samples give three mel frames but a mel_length of 2, so a caller that ignores
    // the reported length sees one frame too many.
    model.source = std::string(frameLevels) + R"(
    return {"mel": level * self.gain, "mel_length": torch.tensor([n // 1280], dtype=3)}
)";
    model.parameters = {{"gain", platform::MultiArray::fromValues({1}, std::vector<float>{gain})}};
    model.description.inputs = audioInputs();
    model.description.outputs = {ranged("mel", float32, {one, one, anyCount}), length("mel_length")};
    return model.write(folder / std::string(ModelNames::ASR::preprocessorFile));
}

fs::path writeFusedPreprocessor(const fs::path& folder)
{
    platform::testsupport::TinyModel model;
    // One level channel and 511 zero channels make the 512 hidden values. The output is named as
    // the encoder's would be, so decoding can use it directly.
    model.source = std::string(frameLevels) + R"(
    hidden = torch.cat([level.reshape([1, 1, t]), torch.zeros([1, 511, t])], 1)
    return {"encoder": hidden, "encoder_length": torch.tensor([t], dtype=3)}
)";
    model.description.inputs = audioInputs();
    model.description.outputs = {encoderOutput(512, EncoderLayout::hiddenFirst), length("encoder_length")};
    return model.write(folder / std::string(ModelNames::ASR::preprocessorFile));
}

fs::path writeEncoder(const fs::path& folder, const std::string& fileName, EncoderLayout layout)
{
    platform::testsupport::TinyModel model;
    // The valid count is the smaller of mel_length and the frames implied by the audio. For 3000
    // samples that is 3 with the plain preprocessor and 2 with the coded one, whose mel_length
    // rounds down. The hidden tensor keeps its t frames either way. 1 + 1023 channels give the
    // declared 1024.
    model.source = std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mel = inputs["mel"]
    t = mel.size(2)
    n = int(inputs["audio_length"].reshape([-1])[0].item())
    m = int(inputs["mel_length"].reshape([-1])[0].item())
    valid = min(m, max(0, (n + 1279) // 1280))
    hidden = torch.cat([mel.reshape([1, 1, t]), torch.zeros([1, 1023, t])], 1)
)") + (layout == EncoderLayout::framesFirst ? "    hidden = hidden.transpose(1, 2).contiguous()\n" : "")
        + R"(    return {"encoder": hidden, "encoder_length": torch.tensor([valid], dtype=3)}
)";
    model.description.inputs = {ranged("mel", float32, {one, one, anyCount}), length("mel_length"), length("audio_length")};
    model.description.outputs = {encoderOutput(1024, layout), length("encoder_length")};
    return model.write(folder / fileName);
}

fs::path writePlaceholderDecoder(const fs::path& folder, const std::string& fileName)
{
    platform::testsupport::TinyModel model;
    // Returns the state as it came and a projection of zeros, so nothing depends on the token fed.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"decoder": torch.zeros([1, 640, 1]), "h_out": inputs["h_in"].clone(), "c_out": inputs["c_in"].clone()}
)";
    // The first axis takes one or two layers, letting one placeholder serve decoders of either
    // depth.
    const std::vector<SizeRange> state{{1, 2}, one, exactly(640)};
    model.description.inputs = {FeatureDescription::multiArray("targets", int32, {1, 1}), length("target_length"),
        ranged("h_in", float32, state), ranged("c_in", float32, state)};
    model.description.outputs = {FeatureDescription::multiArray("decoder", float32, {1, 640, 1}),
        ranged("h_out", float32, state), ranged("c_out", float32, state)};
    return model.write(folder / fileName);
}

fs::path writePlaceholderJoint(const fs::path& folder, const std::string& fileName, int blankId)
{
    platform::testsupport::TinyModel model;
    // Answers blank with probability 1 and duration 1 at each step, so decoding with it moves
    // forward and produces no text.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"token_id": torch.full([1, 1, 1], %BLANK%, dtype=3), "token_prob": torch.ones([1, 1, 1]), "duration": torch.ones([1, 1, 1], dtype=3)}
)";
    // Replaces one occurrence of the seven-character placeholder; a second one in the text would
    // stay unreplaced.
    model.source.replace(model.source.find("%BLANK%"), 7, std::to_string(blankId));
    // The hidden range covers both the 512 values of the fused preprocessor and the 1024 of the
    // separate encoder.
    model.description.inputs = {ranged("encoder_step", float32, {one, {512, 1024}, one}),
        FeatureDescription::multiArray("decoder_step", float32, {1, 640, 1})};
    model.description.outputs = {FeatureDescription::multiArray("token_id", int32, {1, 1, 1}),
        FeatureDescription::multiArray("token_prob", float32, {1, 1, 1}),
        FeatureDescription::multiArray("duration", int32, {1, 1, 1})};
    return model.write(folder / fileName);
}

fs::path writeCtcHead(const fs::path& folder)
{
    platform::testsupport::TinyModel model;
    // Equal logits for 1025 classes at each frame. The frame count is read from axis 2, so the
    // encoder output must come hidden first.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"ctc_logits": torch.zeros([1, inputs["encoder"].size(2), 1025])}
)";
    model.description.inputs = {ranged("encoder", float32, {one, exactly(512), anyCount})};
    model.description.outputs = {ranged("ctc_logits", float32, {one, anyCount, exactly(1025)})};
    return model.write(folder / std::string(ModelNames::ASR::ctcHeadFile));
}

void writeRepository(AsrModelVersion version, const fs::path& folder, const Repository& repository)
{
    // The same table names the files for the written and the copied models, so they land where a
    // loader using AsrModelFiles looks for them.
    const auto files = AsrModelFiles::of(version);
    if (hasFusedEncoder(version)) {
        writeFusedPreprocessor(folder);
    } else {
        writePreprocessor(folder);
        // The encoder name is optional and is dereferenced unchecked, so a version without a fused
        // encoder must have one.
        writeEncoder(folder, *files.encoder, repository.encoderLayout);
        // This version also gets an encoder under its int4 file name, running the same program, so
        // either precision can be loaded from the one folder.
        if (version == AsrModelVersion::v3)
            writeEncoder(folder, *AsrModelFiles::of(version, ParakeetEncoderPrecision::int4).encoder, repository.encoderLayout);
    }
    if (repository.decoder)
        copyModel(*repository.decoder, folder / files.decoder);
    else
        writePlaceholderDecoder(folder, files.decoder);
    // A copied joint brings the blank id it was written with, which has to match this version's;
    // the placeholder takes it from the version directly.
    if (repository.joint)
        copyModel(*repository.joint, folder / files.joint);
    else
        writePlaceholderJoint(folder, files.joint, blankId(version));
    platform::writeFileAtomically(folder / files.vocabulary, repository.vocabularyJson);
}

void serveRepository(platform::testsupport::LoopbackHub& hub, AsrModelVersion version, const Repository& repository)
{
    // The set is first written to disk because the hub is given a folder, and it is registered
    // under the version's own repository id so that lookups by version find it.
    platform::TemporaryFolder folder;
    writeRepository(version, folder.path(), repository);
    hub.addFolder(repositoryId(version), folder.path());
}

std::string repositoryId(AsrModelVersion version) { return rawValue(repo(version)); }

} // namespace zerrant::testsupport::ParakeetModelSetTinyModels
