#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/TranscriptTurn.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

class TranscriptionEngine;
namespace NaiveDiarizer {
struct TimeRange;
}

// The work of processing one recording's file, off the GUI thread: the
// model load when needed, the transcription, speaker identification and the
// turns they make. Everything it needs of the application's state comes in
// one request, read on the GUI thread up front; everything it finds goes
// out in one outcome, which the GUI thread applies in one step (or drops
// when the recording is gone by then). Between the two it only shows its
// progress.
class RecordingProcessor {
public:
    struct Request {
        platform::Uuid id;
        std::filesystem::path file;
        std::shared_ptr<TranscriptionEngine> engine;
        // Loaded first; none when the engine holds the model already.
        std::optional<std::string> modelToLoad;
        std::optional<std::string> prompt;
        // None: the recogniser detects it.
        std::optional<std::string> language;
        bool cleanFillerWords = false;
    };

    struct Outcome {
        platform::Uuid id;
        std::filesystem::path file;
        // The model this job loaded.
        std::optional<std::string> loadedModel;
        // Why the transcription failed; the turns are empty then.
        std::optional<std::string> failure;
        std::vector<TranscriptTurn> turns;
        // How many speakers the turns have.
        int64_t speakerCount = 0;
    };

    struct Steps {
        // Shows a status line (posted to the GUI thread, never awaited).
        std::function<void(std::string)> showStatus;
        // One speaker number per segment; blocks.
        std::function<std::vector<int64_t>(const std::filesystem::path&, const std::vector<NaiveDiarizer::TimeRange>&)>
            identifySpeakers;
    };

    explicit RecordingProcessor(Steps steps);

    // Blocks. A failed load or transcription is an outcome with its failure;
    // throws only CancellationError.
    Outcome run(const Request& request) const;

private:
    Steps steps_;
};

} // namespace vondrel
