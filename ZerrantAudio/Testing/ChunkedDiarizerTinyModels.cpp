/*
 * Writes small segmentation and embedding models whose output can be worked out by hand, and mixes
 * the tones that drive them. Each model is source text assembled from fragments, plus a
 * description of its inputs and outputs that has to agree with that text. Both splice in the same
 * band-energy fragment and kernels, so a voice falls in the same band for either model.
 */
#include "ZerrantAudio/Testing/ChunkedDiarizerTinyModels.h"

#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Testing/DiarizerBandKernels.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <algorithm>
#include <cmath>

namespace zerrant::testsupport::ChunkedDiarizerTinyModels {

namespace fs = std::filesystem;
using DiarizerBandKernels::replaced;
using platform::FeatureDescription;
using platform::MultiArrayDataType;

namespace {

// The fragment goes in after x and n are set and before energy is first used, with one value per
// row, frame and band. The frames cover 589 * 270 = 159030 samples, so the last 970 of a window
// belong to none.
std::string energies()
{
    return DiarizerBandKernels::framedEnergies(static_cast<int>(frames), static_cast<int>(frameSamples));
}

} // namespace

fs::path writeSegmentation(const fs::path& folder, Segmentation variant)
{
    const int64_t classes = variant == Segmentation::nineClasses ? 9 : 7;
    // Here first is the frame where a band starts, or 100000 for a silent band, which sorts it
    // behind all others. A band's slot is the number of bands that started earlier, with ties
    // going to the lower band. Starts of 50, silent and 10 give slots 1, 2 and 0. Class 0 is
    // silence, 1 to 3 a single slot, 4 to 6 the pairs 0+1, 0+2 and 1+2.
    std::string source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["audio"]
    n = x.size(0)
)" + energies() + R"(
    on = (energy > 0.02).long()
    index = torch.arange(589).reshape(1, 589, 1)
    first = torch.amin(index * on + 100000 * (1 - on), [1])
    band = torch.arange(3)
    before = (first.unsqueeze(1) < first.unsqueeze(2)).long()
    tied = (first.unsqueeze(1) == first.unsqueeze(2)).long() * (band.reshape(1, 1, 3) < band.reshape(1, 3, 1)).long()
    slot = torch.sum(before + tied, [2])
    slots = (slot.unsqueeze(2) == band.reshape(1, 1, 3)).long()
    active = torch.sum(on.unsqueeze(3) * slots.unsqueeze(1), [2])
    a0 = active[:, :, 0]
    a1 = active[:, :, 1]
    a2 = active[:, :, 2]
    count = a0 + a1 + a2
    cls = (count == 1).long() * (a0 + 2 * a1 + 3 * a2) + (count == 2).long() * (4 * a0 * a1 + 5 * a0 * a2 + 6 * a1 * a2) + (count == 3).long() * 4
    scores = (cls.unsqueeze(2) == torch.arange(%CLASSES%).reshape(1, 1, %CLASSES%)).float() * 20.0 - 10.0
%TIE%    return {%OUTPUT%}
)";
    std::string tie;
    std::string output = "\"segments\": scores";
    auto outputDescription = FeatureDescription::multiArray("segments", MultiArrayDataType::float32, {1, frames, classes});
    switch (variant) {
    case Segmentation::standard:
    case Segmentation::nineClasses:
        break;
    case Segmentation::tiedMaxima:
        // The placeholder sits at the start of a line, so this text brings its own indentation and
        // newline. Class 6 becomes the frame's maximum: if class 2 wins, 2 and 6 both score 10.
        tie = "    scores = torch.cat([scores[:, :, 0:6], torch.amax(scores, [2], True)], 2)\n";
        break;
    case Segmentation::rank2:
        // The source and the declared shape have to change together, here by losing the batch
        // dimension.
        output = "\"segments\": scores[0]";
        outputDescription = FeatureDescription::multiArray("segments", MultiArrayDataType::float32, {frames, 7});
        break;
    case Segmentation::noSegments:
        output = "\"scores\": scores";
        outputDescription.name = "scores";
        break;
    }
    platform::testsupport::TinyModel model;
    model.source = replaced(replaced(replaced(source, "%TIE%", tie), "%CLASSES%", std::to_string(classes)), "%OUTPUT%", output);
    model.parameters = DiarizerBandKernels::kernels();
    model.description.inputs = {FeatureDescription::multiArray("audio", MultiArrayDataType::float32, {1, 1, windowSamples})};
    model.description.outputs = {outputDescription};
    return model.write(folder / std::string(ModelNames::Diarizer::segmentationFile));
}

fs::path writeEmbedding(const fs::path& folder, Embedding variant)
{
    // The small terms keep an all-zero mask from dividing by zero; such a row comes out as all
    // zeros. Repeating a component 85 times and dividing by the square root of 85 leaves its share
    // of the squared length unchanged, and likewise for 86.
    std::string body = R"(
    pooled = torch.sum(energy * w.unsqueeze(2), [1]) / (torch.sum(w, [1], True) + 1e-6)
    unit = pooled / (torch.sqrt(torch.sum(pooled * pooled, [1], True)) + 1e-9)
    embedding = torch.cat([unit[:, 0:1].repeat(1, 85) / 9.2195445, unit[:, 1:2].repeat(1, 85) / 9.2195445, unit[:, 2:3].repeat(1, 86) / 9.2736185], 1)
)";
    std::string name = "embedding";
    int64_t width = 256;
    auto type = MultiArrayDataType::float32;
    switch (variant) {
    case Embedding::standard:
        break;
    case Embedding::probe:
        // Three sums and 253 zeros keep the declared width of 256.
        body = R"(
    embedding = torch.cat([torch.sum(x, [2]), torch.sum(w, [1], True), torch.sum((w > 0.0).float(), [1], True), w[:, 0:253] * 0.0], 1)
)";
        break;
    case Embedding::shortOutput:
        // Appended after the normalising, so the cut row keeps only 30 values of the third band.
        body += "    embedding = embedding[:, 0:200]\n";
        width = 200;
        break;
    case Embedding::float16Output:
        type = MultiArrayDataType::float16;
        break;
    case Embedding::noEmbedding:
        name = "features";
        break;
    case Embedding::failsOnHighVoice:
        // The mask plays no part in this test: 10 loud frames in row 0 pass, 11 fail.
        body += R"(
    assert not bool(torch.sum((energy[0, :, 2] > 0.02).float()) > 10.0), "a high voice"
)";
        break;
    }
    platform::testsupport::TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["waveform"].unsqueeze(1)
    w = inputs["mask"]
    n = x.size(0)
)" + energies() + body
        + "    return {\"" + name + "\": embedding}\n";
    model.parameters = DiarizerBandKernels::kernels();
    model.description.inputs = {FeatureDescription::multiArray("waveform", MultiArrayDataType::float32, {3, windowSamples}),
        FeatureDescription::multiArray("mask", MultiArrayDataType::float32, {3, frames})};
    model.description.outputs = {FeatureDescription::multiArray(name, type, {3, width})};
    return model.write(folder / std::string(ModelNames::Diarizer::embeddingFile));
}

void writeRepository(const fs::path& folder)
{
    writeSegmentation(folder);
    writeEmbedding(folder);
}

void serveRepository(platform::testsupport::LoopbackHub& hub)
{
    platform::TemporaryFolder folder;
    writeRepository(folder.path());
    hub.addFolder(repositoryId, folder.path());
}

std::vector<float> mixedVoices(double seconds, const std::vector<Turn>& turns)
{
    std::vector<float> audio(static_cast<size_t>(std::llround(seconds * 16000)), 0.0F);
    std::vector<float> voice(audio.size());
    for (const auto& turn : turns) {
        // The buffer is shared by the turns, so without this an earlier tone would be added again
        // with each later one. Sums are not clipped.
        std::fill(voice.begin(), voice.end(), 0.0F);
        OfflineDiarizerTinyModels::addTone(voice, turn.frequency, turn.from, turn.to);
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] += voice[i];
    }
    return audio;
}

} // namespace zerrant::testsupport::ChunkedDiarizerTinyModels
