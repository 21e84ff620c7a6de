#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Audio.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3UnicodeProcessor.h"

#include "Platform/ML/DictionaryFeatureProvider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class CompiledModel;
}

namespace zerrant {

class Supertonic3ModelStore;
struct Supertonic3VoiceStyle;

// One text chunk in one voice to a waveform: duration predictor, text
// encoder, `steps` vector-estimator passes, vocoder. A value; copies share
// the store. Each model is fetched right before its use, so a store unloaded
// meanwhile ends the call with notInitialized at the next fetch.
class Supertonic3Synthesizer {
public:
    Supertonic3Synthesizer(std::shared_ptr<Supertonic3ModelStore> store, Supertonic3UnicodeProcessor processor);

    // The samples, trimmed to the predicted duration when the vocoder gives
    // more, and that duration (seconds, at least 0.05). Throws Supertonic3Error:
    // the processor's errors; notInitialized; invalidTensorShape; and
    // inferenceFailed for a failed or incomplete prediction, a negative
    // `steps` or a non-finite `speed` (before any model runs), and a
    // predicted duration that is not finite or above maximumChunkDuration.
    Supertonic3Audio synthesize(const std::string& text, const std::string& language,
        const Supertonic3VoiceStyle& voiceStyle, int64_t steps, float speed) const;

    // One prediction; a failure is inferenceFailed with the stage's name.
    static platform::DictionaryFeatureProvider predict(const std::string& stage, const platform::CompiledModel& model,
        std::vector<std::pair<std::string, platform::MultiArray>> inputs);

    // Longest duration one chunk may be predicted to last, in seconds.
    static constexpr float maximumChunkDuration = 600.0f;

    const std::shared_ptr<Supertonic3ModelStore>& store() const { return store_; }
    const Supertonic3UnicodeProcessor& processor() const { return processor_; }

private:
    AppLogger logger_{"Supertonic3Synthesizer"};
    std::shared_ptr<Supertonic3ModelStore> store_;
    Supertonic3UnicodeProcessor processor_;
};

} // namespace zerrant
