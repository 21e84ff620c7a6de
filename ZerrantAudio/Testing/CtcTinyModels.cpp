/*
 * Builds two tiny scripted models from source templates with %KEY% placeholders, filled in from
 * the options, and declares features to match. The mel model averages samples into frame levels,
 * and the encoder model turns these into spiked logit rows. The repository functions put both
 * models and the tokenizer files in one folder, or hand such a folder to a loopback hub. Audio
 * from spelledAudio carries the levels that come out as classes.
 */
#include "ZerrantAudio/Testing/CtcTinyModels.h"

#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <string_view>

namespace zerrant::testsupport::CtcTinyModels {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;

namespace {

FeatureDescription ctcLengthFeature(const char* name) { return FeatureDescription::multiArray(name, MultiArrayDataType::int32, {1}); }

// Any shape: the features' rank varies by variant.
FeatureDescription ctcAnyShape(const char* name)
{
    MultiArrayConstraint constraint;
    constraint.dataType = MultiArrayDataType::float32;
    return FeatureDescription::multiArray(name, constraint);
}

// The search resumes behind the inserted value, so a value that holds its own key cannot loop.
// Other keys inside a value wait for a later call, which makes the order of calls matter.
void replaceCtcKey(std::string& text, std::string_view key, const std::string& value)
{
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

} // namespace

fs::path writeMelSpectrogram(const fs::path& folder, const MelSpectrogram& options)
{
    platform::testsupport::TinyModel model;
    // The frame count comes from the array, not from audio_length: 240000 samples give 188 frames,
    // the last one filled up with 640 zeros. A level of 4 held to the end therefore reads as 2 in
    // that frame.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["audio"].reshape([-1]).float()
    n = int(inputs["audio_length"].reshape([-1])[0].item())
    t = (x.size(0) + 1279) // 1280
    need = t * 1280
    if need > x.size(0):
        x = torch.cat([x, torch.zeros([need - x.size(0)])])
    level = torch.mean(x.reshape([1, 1, t, 1280]), [3])
    out: Dict[str, Tensor] = {"melspectrogram_features": level%RESHAPE%}
    %LENGTH%
    return out
)";
    replaceCtcKey(model.source, "%RESHAPE%", options.rank4 ? ".reshape([1, 1, t, 1])" : "");
    // Counts frames of audio_length only: 16000 samples give 13, although the features still span
    // 188 frames. Otherwise "pass" keeps the line a valid statement.
    replaceCtcKey(model.source, "%LENGTH%",
        options.melLength ? "out[\"mel_length\"] = torch.tensor([(n + 1279) // 1280], dtype=3)" : "pass");
    const auto audioType = options.float16Audio ? MultiArrayDataType::float16 : MultiArrayDataType::float32;
    model.description.inputs = {
        FeatureDescription::multiArray("audio", audioType, options.flatAudio ? std::vector<int64_t>{240000} : std::vector<int64_t>{1, 240000}),
        ctcLengthFeature("audio_length")};
    model.description.outputs = {ctcAnyShape("melspectrogram_features")};
    if (options.melLength)
        model.description.outputs.push_back(ctcLengthFeature("mel_length"));
    return model.write(folder / std::string(ModelNames::CTC::melSpectrogramFile));
}

fs::path writeAudioEncoder(const fs::path& folder, const AudioEncoder& options)
{
    platform::testsupport::TinyModel model;
    // Rounded levels outside 1 … classes − 1 become the blank. With the fixture's 23 tokens and so
    // 24 classes, level 2 picks class 2, while 0 and 30 both pick 23; class 0 cannot be spelled.
    // Levels are first multiplied by input_1, so an input_1 of 0 makes each frame blank.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mel = inputs["melspectrogram_features"]
    t = mel.size(2)
    level = mel.reshape([t]).float() * inputs["input_1"].reshape([1]).float()
    if %HONOUR%:
        m = int(inputs["mel_length"].reshape([-1])[0].item())
        t = min(t, max(m, 0))
        level = level[0:t]
    k = torch.round(level).long()
    k = torch.where((k < 1) | (k >= %CLASSES%), torch.full_like(k, %CLASSES% - 1), k)
    classes = torch.arange(%CLASSES%).reshape([1, %CLASSES%])
    logits = (classes == k.reshape([t, 1])).float() * %SPIKE%
    logits = logits.reshape([1, t, %CLASSES%])
    %LAYOUT%
    return {"%NAME%": %VALUE%}
)";
    const int64_t classes = options.classes > 0 ? options.classes : static_cast<int64_t>(CtcTokenizerFixture::tokens().size()) + 1;
    replaceCtcKey(model.source, "%HONOUR%", options.honourMelLength ? "True" : "False");
    replaceCtcKey(model.source, "%CLASSES%", std::to_string(classes));
    replaceCtcKey(model.source, "%SPIKE%", std::to_string(spike));
    // This value brings %C% into the source, so %C% has to be replaced after it.
    replaceCtcKey(model.source, "%LAYOUT%",
        options.classesFirst ? "logits = logits.transpose(1, 2).reshape([1, %C%, 1, t]).contiguous()" : "pass");
    replaceCtcKey(model.source, "%C%", std::to_string(classes));
    const char* name = options.onlySoftmax ? "ctc_head_output" : "ctc_head_raw_output";
    replaceCtcKey(model.source, "%NAME%", name);
    // %AXIS% likewise comes in here and is replaced next. The softmax must run over the classes:
    // axis 1 of [1, V, 1, T], axis 2 of [1, T, V].
    replaceCtcKey(model.source, "%VALUE%", options.onlySoftmax ? "torch.softmax(logits, %AXIS%)" : "logits");
    replaceCtcKey(model.source, "%AXIS%", options.classesFirst ? "1" : "2");
    model.description.inputs = {ctcAnyShape("melspectrogram_features"), ctcLengthFeature("mel_length"),
        FeatureDescription::multiArray("input_1", MultiArrayDataType::float16, {1, 1, 1, 1})};
    model.description.outputs = {ctcAnyShape(name)};
    return model.write(folder / std::string(ModelNames::CTC::audioEncoderFile));
}

void writeRepository(const fs::path& folder, const Repository& repository)
{
    writeMelSpectrogram(folder, repository.mel);
    writeAudioEncoder(folder, repository.encoder);
    if (repository.withVocabulary)
        CtcTokenizerFixture::writeVocabulary(folder);
    if (repository.withTokenizer)
        CtcTokenizerFixture::writeTokenizer(folder);
}

void serveRepository(platform::testsupport::LoopbackHub& hub, CtcModelVariant variant, const Repository& repository)
{
    platform::TemporaryFolder folder;
    writeRepository(folder.path(), repository);
    hub.addFolder(repositoryId(variant), folder.path());
}

std::string repositoryId(CtcModelVariant variant) { return rawValue(repo(variant)); }

// Frames are constant, so each mean is the level itself: levels 2, 0, 3 and 640 trailing samples
// give 4480 samples that spell v, blank, e. CTC decoding merges equal neighbours, so a repeated
// token needs a level 0 frame in between. `trailing` must not be negative, as it is cast to an
// unsigned size.
std::vector<float> spelledAudio(const std::vector<float>& frameLevels, int64_t trailing)
{
    std::vector<float> samples;
    samples.reserve(frameLevels.size() * frameSamples + static_cast<size_t>(trailing));
    for (const float level : frameLevels)
        samples.insert(samples.end(), frameSamples, level);
    samples.insert(samples.end(), static_cast<size_t>(trailing), 0.0f);
    return samples;
}

} // namespace zerrant::testsupport::CtcTinyModels
