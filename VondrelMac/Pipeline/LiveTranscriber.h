#pragma once

#include "VondrelCore/Engines/TranscribedSegment.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

class TranscriptionEngine;

// The live transcript of one recording: mono samples are cut into
// consecutive windows of `chunkInterval` seconds, each written to a
// temporary WAV file, transcribed by the engine and reported with recording
// times. Windows never overlap; a window that fails is dropped and the times
// of later ones stay right.
//
// append() may be called from any thread and never blocks: the samples join
// the pending audio of the transcriber's one worker, and each append lets it
// start at most one window once a whole window is pending. When the engine is
// slower than real time the pending audio is capped: the oldest goes first,
// logged, since the recording is transcribed again after the stop anyway.
class LiveTranscriber {
public:
    // Called on the worker thread, once per window (also with no segments).
    using SegmentsHandler = std::function<void(std::vector<TranscribedSegment> segments)>;

    struct Options {
        // Where window files are written; the system's temporary folder when empty.
        std::filesystem::path temporaryFolder;
        // Whole windows that may wait behind the window in flight.
        size_t backlogWindows = 2;
    };

    static constexpr double defaultChunkInterval = 5.0;

    // No language: the engine detects it.
    LiveTranscriber(std::shared_ptr<TranscriptionEngine> engine, double sampleRate, double chunkInterval,
        std::optional<std::string> language, SegmentsHandler onSegments, Options options);
    LiveTranscriber(std::shared_ptr<TranscriptionEngine> engine, double sampleRate, double chunkInterval,
        std::optional<std::string> language, SegmentsHandler onSegments);
    // Without finish(): the window in flight is cancelled, its file removed,
    // and pending samples are dropped; no further window starts even when
    // the engine ignores the cancellation.
    ~LiveTranscriber();
    LiveTranscriber(const LiveTranscriber&) = delete;
    LiveTranscriber& operator=(const LiveTranscriber&) = delete;

    // `recordingSec` is the recording time of the first of these samples;
    // the first append that gives one sets where the transcriber's time
    // starts (0 otherwise). Ignored once finish() has begun.
    void append(std::vector<float> samples, std::optional<double> recordingSec = std::nullopt);

    // Refuses further samples, waits for the window in flight, then
    // transcribes the newest pending audio, at most one window of it, as one
    // last window when it is more than half a second (older pending audio is
    // dropped and logged). Blocks until that window has been reported, so a
    // stop never waits for more than one window besides the one in flight.
    void finish();

    // Ends the work at once, from any thread: the window in flight is
    // cancelled, pending samples are dropped and no window starts any more,
    // so a finish() under way (or to come) returns without a last window.
    void cancel();

    double sampleRate() const { return sampleRate_; }
    const std::optional<std::string>& language() const { return language_; }

private:
    struct Worker;

    double sampleRate_;
    std::optional<std::string> language_;
    std::unique_ptr<Worker> worker_;
};

// Deletes a file and ignores every error, a missing file included.
void removeItemIgnoringErrors(const std::filesystem::path& file);

} // namespace vondrel
