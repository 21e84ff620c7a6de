#pragma once

#include "Quarlek/Audio/AudioProcessing.h"
#include "Quarlek/Records/DecodingOptions.h"
#include "Quarlek/Records/TranscriptionProgress.h"
#include "Quarlek/Records/TranscriptionSegment.h"
#include "Quarlek/Streaming/TranscriptionTask.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// Live transcription of the microphone: while recording, everything captured
// so far is transcribed again whenever more than a second of new audio has
// come; all but the last few segments of each pass become confirmed text.
class AudioStreamTranscriber {
public:
    struct State {
        bool isRecording = false;
        int64_t currentFallbacks = 0;
        // Captured samples that the last pass covered.
        int64_t lastBufferSize = 0;
        float lastConfirmedSegmentEndSeconds = 0;
        std::vector<float> bufferEnergy;
        std::string currentText;
        std::vector<TranscriptionSegment> confirmedSegments;
        std::vector<TranscriptionSegment> unconfirmedSegments;
        std::vector<std::string> unconfirmedText;

        bool operator==(const State&) const = default;
    };
    // Called with the old and the new state after every change, from the
    // thread that made it.
    using StateChangeCallback = std::function<void(const State& oldState, const State& newState)>;

    AudioStreamTranscriber(std::shared_ptr<TranscriptionTask> transcribeTask,
        std::shared_ptr<AudioProcessing> audioProcessor, DecodingOptions decodingOptions,
        int64_t requiredSegmentsForConfirmation = 2, float silenceThreshold = 0.3f,
        int64_t compressionCheckWindow = 60, bool useVAD = true,
        StateChangeCallback stateChangeCallback = {});
    ~AudioStreamTranscriber();
    AudioStreamTranscriber(const AudioStreamTranscriber&) = delete;
    AudioStreamTranscriber& operator=(const AudioStreamTranscriber&) = delete;

    State state() const;

    // Starts recording and runs passes until stopStreamTranscription();
    // returns at once when already recording, or (after an error line) when
    // the microphone may not be used. Any failure stops the recording, clears
    // isRecording and is thrown to the caller.
    void startStreamTranscription();
    // Stops recording; the running loop ends after its current step. From
    // then on the processor's buffers no longer reach this transcriber.
    void stopStreamTranscription();

    // One step of the loop: a pass when more than a second of new audio holds
    // voice. Throws what the pass throws.
    void transcribeNewAudio();
    void handleProgress(const TranscriptionProgress& progress);

    // False when the latest tokens repeat too much (their compression ratio
    // is above the options' threshold; an absent threshold skips the test) or
    // the average log-probability is below the options' threshold; else nothing.
    static std::optional<bool> earlyStopAnswer(const TranscriptionProgress& progress, const DecodingOptions& options,
        int64_t compressionCheckWindow);

private:
    void update(const std::function<void(State&)>& change);
    std::shared_ptr<TranscriptionResult> transcribeSamples(const std::vector<float>& samples);
    void waitBeforeNextStep();
    // Ends the processor's way back to this transcriber; once it returns no
    // buffer callback runs in it any more.
    void disconnectBuffers();

    // What the processor's buffer callback reaches this transcriber through.
    struct BufferLink;

    std::shared_ptr<TranscriptionTask> transcribeTask_;
    std::shared_ptr<AudioProcessing> audioProcessor_;
    DecodingOptions decodingOptions_;
    int64_t requiredSegmentsForConfirmation_;
    float silenceThreshold_;
    int64_t compressionCheckWindow_;
    bool useVAD_;
    StateChangeCallback stateChangeCallback_;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    State state_;
    std::mutex callbackMutex_; // one state report at a time
    std::shared_ptr<BufferLink> bufferLink_;
};

} // namespace quarlek
