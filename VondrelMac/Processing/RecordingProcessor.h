#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/SpeakerMap.h"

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
        // They came from basic detection.
        bool basicSpeakers = false;
        // The diarizer's voice of each speaker the turns have, where it made one.
        SpeakerMap<std::vector<float>> voices;
    };

    // What a step tells the GUI thread: a status line to show, then what to
    // apply there (the step's request, such as a flag it raises, or its
    // outcome). Whatever `apply` refers to it holds by value.
    struct Report {
        std::optional<std::string> status;
        std::function<void()> apply;
    };

    // One speaker number per segment, whether the basic detection that
    // stands in for the speaker models made them, and the diarizer's voice
    // of each number where it made one.
    struct Speakers {
        std::vector<int64_t> numbers;
        bool basic = false;
        SpeakerMap<std::vector<float>> voices;
    };

    struct Steps {
        // Delivers a report to the GUI thread: posted in order, never awaited.
        std::function<void(Report)> report;
        // Blocks (reporting through `report`).
        std::function<Speakers(const std::filesystem::path&, const std::vector<NaiveDiarizer::TimeRange>&)>
            identifySpeakers;
    };

    explicit RecordingProcessor(Steps steps);

    // The steps after the transcription (speakers, title, notes) report
    // through the same callback, so the job never waits on the GUI thread
    // for them.
    void report(Report report) const { steps_.report(std::move(report)); }

    // Blocks. A failed load or transcription is an outcome with its failure;
    // throws only CancellationError.
    Outcome run(const Request& request) const;

private:
    Steps steps_;
};

} // namespace vondrel
