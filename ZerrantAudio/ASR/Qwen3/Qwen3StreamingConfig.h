#pragma once

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include <optional>
#include <string>

namespace zerrant {

// When the streaming wrapper re-transcribes its buffer, and how much of it.
struct Qwen3StreamingConfig {
    // No pass while the buffer holds less audio than this.
    double minAudioSeconds = 1.0;
    // No pass until this much new audio has arrived since the last one.
    double chunkSeconds = 2.0;
    // The buffer is cut to this duration, from the front, before a pass.
    double maxAudioSeconds = 30.0;
    // None: no language instruction in the prompt.
    std::optional<Qwen3AsrConfig::Language> language;

    static Qwen3StreamingConfig defaultConfig() { return {}; }
    bool operator==(const Qwen3StreamingConfig&) const = default;

    // Throws processingFailed naming the first duration that times the
    // sample rate is no finite sample count an int64_t holds, or a negative
    // maximum (the trim cuts samples by that count). The wrapper throws its
    // message as std::invalid_argument.
    void validate() const;
    // "minAudioSeconds=1.0s chunkSeconds=2.0s maxAudioSeconds=30.0s language=none"
    std::string describe() const;
};

} // namespace zerrant
