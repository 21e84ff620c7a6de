/*
 * Writes a chain of three scripted models that carry token ids through a CTC pipeline as plain
 * frame levels. codedClip turns ids into samples with levelOf, the preprocessor averages them back
 * into levels, the encoder zeroes those past the length, and the decoder inverts levelOf to place
 * its logits. The scripts repeat the frame size and class count as literals, which must stay equal
 * to the header's constants.
 */
#include "ZerrantAudio/Testing/CtcZhCnTinyModels.h"

#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <algorithm>

namespace zerrant::testsupport::CtcZhCnTinyModels {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;
using platform::SizeRange;

namespace {

const SizeRange single{1, 1};
const SizeRange anyFrames{0, std::nullopt};

FeatureDescription mandarinArray(const char* name, MultiArrayDataType type, std::vector<SizeRange> ranges)
{
    return FeatureDescription::multiArray(name, MultiArrayConstraint::ranged(type, std::move(ranges)));
}

FeatureDescription mandarinLength(const char* name)
{
    return FeatureDescription::multiArray(name, MultiArrayDataType::int32, {1});
}

// The [1, 1, T] shape shared by the mel, the encoder's input and output and the decoder's input,
// so each stage accepts what the one before returns.
FeatureDescription levels(const char* name)
{
    return mandarinArray(name, MultiArrayDataType::float32, {single, single, anyFrames});
}

} // namespace

// The + 1 keeps id 0 apart from silence: id 0 gives 1 / 8192 and id 99 gives 100 / 8192.
// allEqualFrame needs its own case, since −1 would otherwise give 0, the blank's level.
float levelOf(int64_t id)
{
    if (id == allEqualFrame)
        return -0.5F;
    if (id == blankId)
        return 0.0F;
    return static_cast<float>(id + 1) / 8192.0F;
}

// Frames past `samples` are cut: with three ids and 3000 samples the third fills only 2560 … 2999.
// The preprocessor pads such a frame with zeros, which lowers its mean and so changes its id: half
// a frame of id 99 averages 50 / 8192 and decodes as 49. Exact ids need whole frames.
std::vector<float> codedClip(const std::vector<int64_t>& frameIds, int64_t samples)
{
    std::vector<float> clip(static_cast<size_t>(samples), 0.0F);
    for (size_t frame = 0; frame < frameIds.size(); ++frame) {
        const auto begin = std::min(clip.size(), frame * frameSamples);
        const auto end = std::min(clip.size(), begin + frameSamples);
        std::fill(clip.begin() + static_cast<std::ptrdiff_t>(begin), clip.begin() + static_cast<std::ptrdiff_t>(end),
            levelOf(frameIds[frame]));
    }
    return clip;
}

fs::path writePreprocessor(const fs::path& folder, const std::string& fileName)
{
    platform::testsupport::TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["audio_signal"].reshape([-1])
    n = x.size(0)
    t = (n + 1279) // 1280
    need = t * 1280
    if need > n:
        x = torch.cat([x, torch.zeros([need - n], dtype=x.dtype)])
    level = torch.mean(x.reshape([1, 1, t, 1280]), [3])
    return {"mel": level, "mel_length": inputs["audio_length"].clone()}
)";
    model.description.inputs = {mandarinArray("audio_signal", MultiArrayDataType::float32, {single, {1, std::nullopt}}),
        mandarinLength("audio_length")};
    model.description.outputs = {levels("mel"), mandarinLength("mel_length")};
    return model.write(folder / fileName);
}

fs::path writeEncoder(const fs::path& folder, const std::string& fileName)
{
    platform::testsupport::TinyModel model;
    // The length is in samples and is turned into frames here: 3000 keeps three frames, while a
    // frame count of 3 passed by mistake would keep just one. Masked frames decode as blank, even
    // those with a negative level, because −0.5 × 0 is no longer below 0.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mel = inputs["audio_signal"]
    t = mel.size(2)
    n = int(inputs["length"].reshape([-1])[0].item())
    valid = max(0, min(t, (n + 1279) // 1280))
    mask = (torch.arange(t) < valid).to(mel.dtype).reshape([1, 1, t])
    return {"encoder_output": mel * mask}
)";
    model.description.inputs = {levels("audio_signal"), mandarinLength("length")};
    model.description.outputs = {levels("encoder_output")};
    return model.write(folder / fileName);
}

fs::path writeDecoder(const fs::path& folder, const std::string& fileName)
{
    platform::testsupport::TinyModel model;
    // Undoes levelOf: 100 / 8192 becomes 100 − 1 = 99, and level 0 becomes −1, which is sent to
    // the blank, 7000. Levels too high for an id are clamped to the blank as well. A negative
    // level also maps to 7000 at first, so the last torch.where has to clear its row to make all
    // logits equal.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    level = inputs["encoder_output"].reshape([-1])
    t = level.size(0)
    code = torch.round(level * 8192.0) - 1.0
    code = torch.clamp(torch.where(code < 0.0, torch.full_like(code, 7000.0), code), 0.0, 7000.0)
    classes = torch.arange(7001).to(level.dtype).reshape([1, 7001])
    hot = (classes == code.reshape([t, 1])).to(level.dtype) * 10.0
    hot = torch.where((level < 0.0).reshape([t, 1]), torch.zeros_like(hot), hot)
    return {"ctc_logits": hot.reshape([1, t, 7001])}
)";
    model.description.inputs = {levels("encoder_output")};
    model.description.outputs = {mandarinArray("ctc_logits", MultiArrayDataType::float32,
        {single, anyFrames, SizeRange{classCount, classCount}})};
    return model.write(folder / fileName);
}

void writeRepository(const fs::path& folder, const std::string& vocabularyJson)
{
    namespace names = ModelNames::CTCZhCn;
    writePreprocessor(folder, std::string(names::preprocessorFile));
    writeEncoder(folder, std::string(names::encoderInt8File));
    // The same model under both encoder names, so the choice of encoder does not change the
    // result.
    writeEncoder(folder, std::string(names::encoderFp32File));
    writeDecoder(folder, std::string(names::decoderFile));
    // Written as given, without parsing, so the caller decides the content, even if it is not
    // valid JSON.
    platform::writeFileAtomically(folder / std::string(names::vocabularyFile), vocabularyJson);
}

void serveRepository(platform::testsupport::LoopbackHub& hub, const std::string& vocabularyJson)
{
    platform::TemporaryFolder folder;
    writeRepository(folder.path(), vocabularyJson);
    hub.addFolder(repositoryId(), folder.path());
}

std::string repositoryId() { return rawValue(Repo::parakeetCtcZhCn); }

} // namespace zerrant::testsupport::CtcZhCnTinyModels
