#pragma once

// The tiny LS-EEND model of the tests: the small configuration below, the
// real feature names, element types and shapes. Slot 0's probability rises
// with the mean of the low mel bands over the high ones at each output
// frame's centre mel frame, slot 1's with the reverse; enc_scale counts the
// calls (enc_scale_new = enc_scale + 1) and every probability carries the
// count in millionths, so the predictions show what ran before.

#include "ZerrantAudio/Diarizer/Streaming/LSEENDMetadata.h"

#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Values/Json.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace zerrant::testsupport {

inline const char* tinyLSEENDConfig = R"({"chunk_size": 2, "frame_duration_seconds": 0.02, "max_speakers": 2,
    "sample_rate": 8000, "max_nspks": 2, "hop_length": 80, "win_length": 200, "n_mels": 8, "context_size": 1,
    "subsampling": 2, "conv_delay": 1, "n_units": 4, "n_heads": 2, "enc_n_layers": 1, "dec_n_layers": 1,
    "conv_kernel_size": 3})";

inline LSEENDMetadata tinyLSEENDMetadata() { return LSEENDMetadata::decode(tinyLSEENDConfig); }

// transposedProbs: probs comes back as a transposed view (not contiguous).
// config: the "config" entry, none when empty.
inline std::filesystem::path writeTinyLSEEND(const std::filesystem::path& folder, bool transposedProbs = false,
    const std::string& config = tinyLSEENDConfig)
{
    using platform::FeatureDescription;
    using platform::MultiArrayDataType;
    platform::testsupport::TinyModel model;
    model.source = std::string(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    centre = inputs["features"][:, 1:4:2, :]
    low = centre[:, :, 0:4].mean(dim=2)
    high = centre[:, :, 4:8].mean(dim=2)
    calls = inputs["enc_scale"].sum() * 1e-6
    p0 = torch.sigmoid((low - high) * 4.0 - 1.0) + calls
    p1 = torch.sigmoid((high - low) * 4.0 - 1.0) + calls
)") + (transposedProbs ? "    probs = torch.stack([p0, p1], dim=1).transpose(1, 2)\n" : "    probs = torch.stack([p0, p1], dim=2)\n")
        + R"(
    return {"probs": probs, "enc_kv_new": inputs["enc_kv"], "enc_scale_new": inputs["enc_scale"] + 1.0,
            "enc_conv_cache_new": inputs["enc_conv_cache"], "cnn_window_new": inputs["cnn_window"],
            "dec_kv_new": inputs["dec_kv"], "dec_scale_new": inputs["dec_scale"]}
)";
    const auto f32 = MultiArrayDataType::float32;
    const std::vector<std::pair<std::string, std::vector<int64_t>>> states{{"enc_kv", {1, 1, 2, 2, 2}},
        {"enc_scale", {1, 1}}, {"enc_conv_cache", {1, 1, 3, 4}}, {"cnn_window", {1, 4, 2}},
        {"dec_kv", {1, 2, 2, 2, 2}}, {"dec_scale", {1, 1}}};
    model.description.inputs.push_back(FeatureDescription::multiArray("features", f32, {1, 5, 8}));
    model.description.outputs.push_back(FeatureDescription::multiArray("probs", f32, {1, 2, 2}));
    for (const auto& [name, shape] : states) {
        model.description.inputs.push_back(FeatureDescription::multiArray(name, f32, shape));
        model.description.outputs.push_back(FeatureDescription::multiArray(name + "_new", f32, shape));
    }
    model.description.inputs.push_back(FeatureDescription::multiArray("valid_mask", f32, {2}));
    if (!config.empty())
        model.description.metadata.creatorDefined["config"] = config;
    return model.write(folder);
}

// A sine tone of peak 0.5, mono.
inline std::vector<float> lseendTone(double frequency, double seconds, double rate = 8000)
{
    const auto buffer = platform::testsupport::tone(frequency, seconds, rate);
    return {buffer.channel(0).begin(), buffer.channel(0).end()};
}

// 1 s high, 2 s low, 2 s high, with a little noise; at 8 kHz unless said.
inline std::vector<float> lseendConversation(double rate = 8000)
{
    std::vector<float> samples;
    for (const auto& [frequency, seconds] : {std::pair{2500.0, 1.0}, {300.0, 2.0}, {2500.0, 2.0}}) {
        const auto part = lseendTone(frequency, seconds, rate);
        samples.insert(samples.end(), part.begin(), part.end());
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    for (float& sample : samples)
        sample += noise(random);
    return samples;
}

} // namespace zerrant::testsupport
