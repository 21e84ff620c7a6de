#pragma once

#include "ZerrantAudio/ASR/Parakeet/AsrModelVersion.h"
#include "ZerrantAudio/Models/ParakeetEncoderPrecision.h"

#include <optional>
#include <string>
#include <vector>

namespace zerrant {

// The files of one Parakeet model version: compiled model folders and the
// vocabulary beside them. Only v3 tells the encoder precisions apart;
// ctcZhCn answers with the v2 names.
struct AsrModelFiles {
    std::string preprocessor;
    std::optional<std::string> encoder; // none when the preprocessor holds it
    std::string decoder;
    std::string joint;
    std::string vocabulary;

    static AsrModelFiles of(AsrModelVersion version, ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8);

    // The compiled models a complete folder holds, in load order.
    std::vector<std::string> models() const;
};

// Feature names the recogniser sets and reads on the Parakeet models.
namespace ParakeetFeatures {
inline constexpr const char* audioSignal = "audio_signal"; // float32 [1, n]
inline constexpr const char* audioLength = "audio_length"; // int32 [1]
inline constexpr const char* encoder = "encoder"; // float32 [1, hidden, frames] or [1, frames, hidden]
inline constexpr const char* encoderLength = "encoder_length"; // first element: valid frames
} // namespace ParakeetFeatures

} // namespace zerrant
