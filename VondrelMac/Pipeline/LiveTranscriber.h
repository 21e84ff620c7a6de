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
// append() may be called from any thread and never blocks: the samples are
// queued, in order, for the transcriber's one worker. A window starts when an
// append finds a whole window pending and none is in flight; what arrives
// meanwhile waits and the backlog is worked off one window per append.
class LiveTranscriber {
public:
    // Called on the worker thread, once per window (also with no segments).
    using SegmentsHandler = std::function<void(std::vector<TranscribedSegment> segments)>;

    struct Options {
        // Where window files are written; the system's temporary folder when empty.
        std::filesystem::path temporaryFolder;
    };

    static constexpr double defaultChunkInterval = 5.0;

    // No language: the engine detects it.
    LiveTranscriber(std::shared_ptr<TranscriptionEngine> engine, double sampleRate, double chunkInterval,
        std::optional<std::string> language, SegmentsHandler onSegments, Options options = {});
    // Without finish(): the window in flight is cancelled, its file removed,
    // and queued samples are dropped.
    ~LiveTranscriber();
    LiveTranscriber(const LiveTranscriber&) = delete;
    LiveTranscriber& operator=(const LiveTranscriber&) = delete;

    // `recordingSec` is the recording time of the first of these samples;
    // the first append that gives one sets where the transcriber's time
    // starts (0 otherwise). Ignored once finish() has begun.
    void append(std::vector<float> samples, std::optional<double> recordingSec = std::nullopt);

    // Refuses further samples, waits for the window in flight, then
    // transcribes everything still pending as one last window when it is more
    // than half a second. Blocks until that window has been reported.
    void finish();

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
