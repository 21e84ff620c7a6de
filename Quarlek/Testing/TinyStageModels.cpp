/*
 * Writes two small TorchScript-style models, each as Python source plus a description of its
 * inputs and outputs. The mel model's output name, type and shape are the encoder's input, so the
 * two must be written with the same windowSamples and changed together.
 */
#include "Quarlek/Testing/TinyStageModels.h"

#include "Platform/ML/Testing/TinyModel.h"

#include <string>

namespace quarlek::testsupport {

using platform::FeatureDescription;
using platform::MultiArrayDataType;

std::filesystem::path TinyStageModels::writeMel(const std::filesystem::path& folder, int64_t windowSamples)
{
    // The default 32000 samples give 100 frames.
    const int64_t frames = windowSamples / samplesPerMelFrame;
    platform::testsupport::TinyModel model;
    // The reshape needs a sample count that is a multiple of 320. A frame of constant 0.5 gives
    // energy 0.25 and level 0.5.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frames = inputs["audio"].reshape(-1, )"
        + std::to_string(samplesPerMelFrame) + R"()
    energy = (frames * frames).mean(1).unsqueeze(0)
    level = frames.mean(1).unsqueeze(0)
    mel = torch.cat([energy, level, torch.zeros(2, frames.shape[0])], 0)
    return {"melspectrogram_features": mel.reshape(1, 4, 1, -1)}
)";
    model.description.inputs = {FeatureDescription::multiArray("audio", MultiArrayDataType::float32, {windowSamples})};
    model.description.outputs = {FeatureDescription::multiArray(
        "melspectrogram_features", MultiArrayDataType::float16, {1, melBins, 1, frames})};
    return model.write(folder / "MelSpectrogram.mlmodelc");
}

std::filesystem::path TinyStageModels::writeEncoder(const std::filesystem::path& folder, int64_t windowSamples)
{
    const int64_t frames = windowSamples / samplesPerMelFrame;
    platform::testsupport::TinyModel model;
    // Averaging pairs needs an even frame count: 100 mel frames become 50. The 4 and 8 are written
    // out in this source, so a change to melBins or embedSize has to be made here too.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    mel = inputs["melspectrogram_features"].reshape(4, -1, 2).mean(2)
    embeds = torch.cat([mel, torch.zeros(4, mel.shape[1])], 0)
    return {"encoder_output_embeds": embeds.reshape(1, 8, 1, -1)}
)";
    model.description.inputs = {FeatureDescription::multiArray(
        "melspectrogram_features", MultiArrayDataType::float16, {1, melBins, 1, frames})};
    model.description.outputs = {FeatureDescription::multiArray(
        "encoder_output_embeds", MultiArrayDataType::float16, {1, embedSize, 1, frames / 2})};
    return model.write(folder / "AudioEncoder.mlmodelc");
}

} // namespace quarlek::testsupport
