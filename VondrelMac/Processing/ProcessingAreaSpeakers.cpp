#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Audio/SampleStore.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Engines/DiarizationEngine.h"
#include "VondrelCore/Engines/DiarizationError.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Processing/SpeakerAssignment.h"
#include "VondrelMac/Processing/SpeakerNaming.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Threading/MainThread.h"

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include <algorithm>
#include <cmath>

namespace vondrel {

namespace {

// The offline diarizer runs at about a quarter of real time on an ordinary
// machine: a long recording gets at least its own length.
constexpr auto kDiarizationTimeout = std::chrono::seconds(300);

std::chrono::seconds diarizationTimeout(double audioLength)
{
    return std::max(kDiarizationTimeout, std::chrono::seconds(static_cast<int64_t>(std::ceil(audioLength))));
}

// The offline diarization against its timeout. The first outcome decides;
// the diarization runs as background work of its own, so a run that is slow
// to stop on cancellation never holds up the fallback, and its late result
// has nowhere to go.
class DiarizationRace {
public:
    // Runs `report` unless the race is decided, holding the race's lock, so
    // that what it queues for the GUI thread comes before the fallback's status.
    template <typename Report>
    void whileUndecided(Report report)
    {
        std::lock_guard lock(mutex_);
        if (!decided_)
            report();
    }

    void succeed(DiarizationEngine::Voiced turns)
    {
        settle([&] { turns_ = std::move(turns); });
    }
    void fail(std::exception_ptr error)
    {
        settle([&] { error_ = std::move(error); });
    }

    // The diarization's own task token, so that the loser can be stopped.
    void enterDiarization(platform::CancellationToken token)
    {
        std::lock_guard lock(mutex_);
        diarization_ = token;
        if (decided_)
            diarization_->cancel();
    }
    void leaveDiarization()
    {
        std::lock_guard lock(mutex_);
        diarization_.reset();
    }

    // The diarizer's turns and voices; throws the first failure, or
    // CancellationError when the calling task is cancelled first.
    DiarizationEngine::Voiced outcome()
    {
        const auto token = platform::currentCancellationToken();
        auto wake = token.onCancel([this] {
            std::lock_guard lock(mutex_);
            changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return decided_ || token.isCancelled(); });
        if (!decided_) {
            decided_ = true;
            if (diarization_)
                diarization_->cancel();
            throw platform::CancellationError();
        }
        if (error_)
            std::rethrow_exception(error_);
        return std::move(turns_);
    }

private:
    // The first outcome stays; later ones are dropped.
    template <typename Record>
    void settle(Record record)
    {
        std::lock_guard lock(mutex_);
        if (decided_)
            return;
        record();
        decide();
    }

    void decide()
    {
        decided_ = true;
        if (diarization_)
            diarization_->cancel();
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool decided_ = false;
    DiarizationEngine::Voiced turns_;
    std::exception_ptr error_;
    std::optional<platform::CancellationToken> diarization_;
};

std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// One speaker number per (start, end) segment of the file's transcript:
// the offline diarizer's turns mapped by overlap, raced against a timeout on
// the environment's clock (300 s, or the audio's length when longer); the basic diarizer when its models
// fail to prepare (then for every later call of the process), when it
// fails, or at once on the timeout (the diarization is cancelled and a
// late result dropped). Keeps transcriptionStatus up to date. Blocks:
// call it from background work; state is touched on the GUI thread.
// Throws nothing but CancellationError when the calling task is cancelled.
std::vector<int64_t> ProcessingArea::identifySpeakers(
    const std::filesystem::path& fileURL, const std::vector<NaiveDiarizer::TimeRange>& segments)
{
    const auto start = callOnMainThread(this, [this] { return speakerStart(); });
    return identifySpeakers(start, fileURL, segments, nullptr);
}

ProcessingArea::SpeakerStart ProcessingArea::speakerStart() const
{
    return {zerrantDiarizerFailed_, zerrantDiarizerReady_, settings_.isOfflineMode(), diarizationEngine_,
        speakerModelsFailure_, std::nullopt};
}

std::vector<int64_t> ProcessingArea::identifySpeakers(const SpeakerStart& start, const std::filesystem::path& fileURL,
    const std::vector<NaiveDiarizer::TimeRange>& segments, const RecordingProcessor* job, bool* basic,
    SpeakerMap<std::vector<float>>* voices)
{
    const auto status = [this, job](std::string text) { deliver(job, {std::move(text), {}}); };
    // Models that failed to load say why, and what to do about it, while
    // the basic labels are made.
    const auto basicLabels = [&](const std::optional<std::string>& modelsFailure) {
        // Whatever made the models fail, this recording is in basic mode now.
        const auto advice = speakerModelsAdvice(modelsFailure, true);
        status(advice ? "Identifying speakers (basic mode)… " + *advice : std::string("Identifying speakers (basic mode)…"));
        auto numbers = NaiveDiarizer::diarize(fileURL, segments);
        if (basic)
            *basic = true;
        deliver(job, {std::nullopt, [this] { setSpeakerModelsHeard(false); }});
        return numbers;
    };
    if (start.failed)
        return basicLabels(start.modelsFailure);

    bool preparing = !start.ready;
    try {
        if (preparing) {
            status(start.offline ? "Loading cached speaker models…" : "Loading speaker models…");
            start.diarizer->prepare({});
            preparing = false;
            deliver(job, {std::nullopt, [this] { noteSpeakerModels(std::nullopt); }});
        }
        // The file's own length: a transcript may end early or hold nothing.
        const double audioLength = std::max(audioFileDuration(fileURL), segments.empty() ? 0 : segments.back().end);
        status(formatted("Identifying speakers (%.0fs of audio)…", audioLength));

        auto race = std::make_shared<DiarizationRace>();
        services_.background.start("Diarizing " + fileURL.filename().string(),
            [this, race, diarizer = start.diarizer, fileURL, transcription = start.transcription] {
                race->enterDiarization(platform::currentCancellationToken());
                // Decoded audio held in memory is told beside the progress;
                // both are read and written on the GUI thread.
                const auto memoryLine = std::make_shared<std::string>();
                const auto show = [this, race, transcription, memoryLine](std::function<std::string()> text) {
                    // A report of a run that already lost would overwrite the fallback's status.
                    race->whileUndecided([&] {
                        runOnMainThread(this, [this, transcription, memoryLine, text] {
                            std::string status = text();
                            if (!memoryLine->empty())
                                status += " " + *memoryLine;
                            showReport({std::move(status), {}}, transcription ? &*transcription : nullptr);
                        });
                    });
                };
                const auto progress = [show](int64_t done, int64_t total) {
                    const int64_t percent = total >= 1 ? static_cast<int64_t>(double(done) / double(total) * 100) : 0;
                    show([percent] { return "Identifying speakers… " + std::to_string(percent) + "%"; });
                };
                const platform::ScopedSampleNotices notices([show, memoryLine](const std::string& line) {
                    show([memoryLine, line] {
                        *memoryLine = line;
                        return std::string("Identifying speakers…");
                    });
                });
                try {
                    race->succeed(diarizer->diarizeVoices(fileURL, std::nullopt, std::nullopt, progress));
                } catch (...) {
                    race->fail(std::current_exception());
                }
                race->leaveDiarization();
            });
        const auto limit = diarizationTimeout(audioLength);
        platform::Task timeout([race, clock = services_.environment.clock, limit] {
            clock->sleepFor(limit);
            const int64_t minutes = (limit.count() + 59) / 60;
            race->fail(std::make_exception_ptr(
                DiarizationError::inferenceFailed("Diarization timed out after " + std::to_string(minutes) + " minutes")));
        });
        auto turns = race->outcome();
        deliver(job, {std::nullopt, [this] { setSpeakerModelsHeard(true); }});
        if (voices)
            *voices = std::move(turns.voices);
        return SpeakerAssignment::assignSpeakers(turns.segments, segments);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger().notice("Vondrel: ZerrantDiarizer failed (", error.what(), "), falling back to NaiveDiarizer.");
        if (!preparing)
            return basicLabels(std::nullopt);
        const std::string reason = error.what();
        deliver(job, {std::nullopt, [this, reason] { noteSpeakerModels(reason); }});
        return basicLabels(reason);
    }
}

// Names the new turns' speakers from the attendees of the meeting the
// recording started in (the caller keeps them with the recording): the
// turns of a named speaker take the name as their label, and the
// recording's name and confidence maps are replaced. Nothing changes when
// nobody is named. GUI thread; does not save.
void ProcessingArea::nameSpeakersFromAttendees(
    const platform::Uuid& recordingID, std::vector<TranscriptTurn>& turns, const std::vector<std::string>& attendeeNames)
{
    const auto mode = neighbours_.captureMode() == CaptureMode::systemAudio ? SpeakerNameMapper::CaptureMode::systemAudio
                                                                : SpeakerNameMapper::CaptureMode::mic;
    // The account's full name as the environment reports it: the program's
    // is the system's, and tests choose their own.
    auto named = SpeakerNaming::nameFromAttendees(turns, attendeeNames, mode, services_.environment.accountFullName());
    if (!named)
        return;
    auto names = library_.speakerNamesByRecording();
    names[recordingID] = std::move(named->names);
    library_.setSpeakerNamesByRecording(std::move(names));
    auto confidences = library_.speakerConfidenceByRecording();
    confidences[recordingID] = std::move(named->confidences);
    library_.setSpeakerConfidenceByRecording(std::move(confidences));
}

void ProcessingArea::keepSpeakerVoices(const platform::Uuid& recordingID, const SpeakerMap<std::vector<float>>& voices)
{
    SpeakerMap<std::vector<double>> usable;
    for (const auto& [speaker, voice] : voices)
        if (auto kept = storedVoice(voice); !kept.empty())
            usable.emplace(speaker, std::move(kept));
    auto kept = library_.speakerVoicesByRecording();
    if (usable.empty())
        kept.erase(recordingID);
    else
        kept[recordingID] = std::move(usable);
    library_.setSpeakerVoicesByRecording(std::move(kept));
}

void ProcessingArea::applyLearnedSpeakers(const platform::Uuid& recordingID)
{
    if (const auto existing = library_.speakerNamesByRecording().find(recordingID);
        existing != library_.speakerNamesByRecording().end() && !existing->second.empty())
        return;
    const auto& recordings = library_.allRecordings();
    const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == recordingID; });
    // Basic detection tells speakers apart within one recording at best.
    if (entry != recordings.end() && entry->speakersFromBasicDetection)
        return;
    const auto voices = library_.speakerVoicesByRecording().find(recordingID);
    if (voices == library_.speakerVoicesByRecording().end())
        return;
    auto learned = SpeakerNaming::learnedNames(library_.learnedSpeakers(), voices->second);
    if (learned.empty())
        return;
    // The name given is the speaker's being seen again: the people list
    // counts the recordings that name them.
    auto speakers = library_.learnedSpeakers();
    const auto now = services_.environment.clock->wallNow();
    for (const auto& [number, name] : learned) {
        const auto known = std::find_if(
            speakers.begin(), speakers.end(), [&](const LearnedSpeaker& speaker) { return speaker.name == name; });
        ++known->recordingCount;
        known->lastSeen = now;
    }
    library_.setLearnedSpeakers(std::move(speakers));
    auto names = library_.speakerNamesByRecording();
    names[recordingID] = std::move(learned);
    library_.setSpeakerNamesByRecording(std::move(names));
}

} // namespace vondrel
