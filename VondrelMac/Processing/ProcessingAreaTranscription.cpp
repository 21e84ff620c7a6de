#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/Cleanup/FillerWordCleaner.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Pipeline/UsableTranscript.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

namespace {

constexpr int kGlossaryBudget = 224;

std::string modelDownloadSize(TranscriptionTier tier)
{
    switch (tier) {
    case TranscriptionTier::fast: return "75 MB";
    case TranscriptionTier::balanced: return "460 MB";
    case TranscriptionTier::best: return "632 MB";
    }
    return "632 MB";
}

// "Meeting with A.", "Meeting with A, and B.", "Meeting with A, B, and C."
std::string meetingSentence(const std::vector<std::string>& names)
{
    std::string sentence = "Meeting with ";
    for (size_t i = 0; i + 1 < names.size(); ++i)
        sentence += names[i] + ", ";
    if (names.size() > 1)
        sentence += "and ";
    return sentence + names.back() + ".";
}

} // namespace

// ---- Finishing the entry -------------------------------------------------------------------

void ProcessingArea::finalizeRecordingEntry(const Uuid& id, const fs::path& file)
{
    auto recordings = library_.allRecordings();
    auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
    if (entry == recordings.end())
        return;
    entry->durationLabel = audioFileDurationLabel(file);
    entry->preview = "Recorded just now. Open Audio tab to play.";
    library_.setAllRecordings(std::move(recordings));
}

// ---- The processing task -------------------------------------------------------------------

void ProcessingArea::processRecording(const Uuid& id, const fs::path& file, RecordingMode mode, bool suggestsTitle)
{
    services_.background.start("Processing " + id.toString(), [this, id, file, mode, suggestsTitle] {
        const bool transcribed = transcribeRecording(id, file);
        const bool usable = callOnMainThread(this, [&] {
            library_.setActiveRecordingID(id);
            if (mode == RecordingMode::transcribeOnly && transcribed && hasUsableTranscript(id))
                dropAudioKeepingTranscript(id, file);
            else
                library_.save();
            return hasUsableTranscript(id);
        });
        if (!usable)
            return;
        if (suggestsTitle)
            suggestTitle(id);
        enhanceNotes(id);
    });
}

void ProcessingArea::dropAudioKeepingTranscript(const Uuid& id, const fs::path& file)
{
    // Only a file of the recordings folder goes: a tampered library cannot
    // aim this deletion elsewhere.
    if (!LibraryFile::liesInside(file, library_.recordingsDirectory())) {
        logger().error("Vondrel: kept ", file.string(), ", which lies outside the recordings folder");
        library_.save();
        return;
    }
    auto urls = library_.recordingURLByDisplay();
    auto removed = urls.extract(id);
    library_.setRecordingURLByDisplay(std::move(urls));
    // The audio goes only once a saved library no longer lists it, and the
    // GUI thread does not wait for the write: after a failed save the file
    // and its entry stay.
    std::optional<fs::path> listed;
    if (removed)
        listed = std::move(removed.mapped());
    library_.saveThen([&library = library_, id, file, listed](const std::optional<std::string>& error) {
        const auto& recordings = library.allRecordings();
        const bool deleted = std::none_of(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
        auto urls = library.recordingURLByDisplay();
        if (error && !deleted) {
            if (listed && !urls.contains(id)) {
                urls.emplace(id, *listed);
                library.setRecordingURLByDisplay(std::move(urls));
            }
            return;
        }
        // Listed again meanwhile: the next save writes it, so it stays.
        if (urls.contains(id) && urls.at(id) == file)
            return;
        // Saved without it, or its recording deleted meanwhile.
        std::error_code ignored;
        fs::remove(file, ignored);
    });
}

// ---- Transcription -------------------------------------------------------------------------

// Blocking; call it off the GUI thread (on it, it blocks the interface).
// Loads the model when needed, transcribes, identifies and names the
// speakers, stores the transcript and starts its indexing. Reports its
// failures (alertMessage) and never throws but CancellationError; saves
// nothing. A failure leaves the stored (live) transcript as it was and
// gives false.
bool ProcessingArea::transcribeRecording(const Uuid& id, const fs::path& file)
{
    struct Start {
        std::shared_ptr<QuarlekEngine> engine;
        std::optional<std::string> modelToLoad;
    };
    auto start = callOnMainThread(this, [&] {
        setTranscribingRecordingID(id);
        if (!whisper_)
            whisper_ = services_.environment.makeWhisper();
        Start result{whisper_, std::nullopt};
        if (!whisperLoaded_) {
            setTranscriptionStatus(settings_.isOfflineMode() ? std::string("Loading cached transcription model…")
                                                  : "Downloading transcription model (one-time, ~"
                        + modelDownloadSize(settings_.transcriptionTier()) + ")…");
            result.modelToLoad = whisperModelName(settings_.transcriptionTier(), settings_.transcriptionLanguage());
        }
        return result;
    });

    std::vector<TranscribedSegment> segments;
    try {
        if (start.modelToLoad) {
            start.engine->loadModel(*start.modelToLoad);
            callOnMainThread(this, [&] {
                // Settings changed meanwhile want another model next time.
                if (start.engine == whisper_ && *start.modelToLoad == whisperModelName(settings_.transcriptionTier(), settings_.transcriptionLanguage()))
                    whisperLoaded_ = true;
            });
        }
        std::optional<std::string> prompt;
        std::optional<std::string> language;
        callOnMainThread(this, [&] {
            setTranscriptionStatus("Transcribing…");
            prompt = transcriptionPrompt(id);
            // "auto" is no language: the recogniser detects it.
            if (settings_.transcriptionLanguage() != TranscriptionLanguage::automatic)
                language = std::string(rawValue(settings_.transcriptionLanguage()));
        });
        segments = start.engine->transcribe(file, prompt, language);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        callOnMainThread(this, [&] {
            setTranscriptionStatus(std::nullopt);
            services_.alert(std::string("Transcription failed: ") + error.what());
            setTranscribingRecordingID(std::nullopt);
        });
        return false;
    }

    callOnMainThread(this, [&] { setTranscriptionStatus("Identifying speakers…"); });
    std::vector<NaiveDiarizer::TimeRange> spans;
    spans.reserve(segments.size());
    for (const auto& segment : segments)
        spans.push_back({segment.startSec, segment.endSec});
    const std::vector<int64_t> speakers = identifySpeakers(file, spans);

    callOnMainThread(this, [&] {
        std::vector<TranscriptTurn> turns;
        turns.reserve(segments.size());
        for (size_t i = 0; i < segments.size(); ++i) {
            const int64_t speaker = i < speakers.size() ? speakers[i] : 0;
            turns.push_back({Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
                TranscriptTurn::timestampFor(segments[i].startSec), segments[i].startSec,
                settings_.cleanFillerWords() ? FillerWordCleaner::clean(segments[i].text) : segments[i].text, false});
        }
        if (const auto event = neighbours_.recordingEvent(id))
            nameSpeakersFromAttendees(id, turns, event->attendeeNames);
        auto transcripts = library_.transcriptByRecording();
        transcripts[id] = turns;
        library_.setTranscriptByRecording(std::move(transcripts));
        applyLearnedSpeakers(id, static_cast<int64_t>(std::set<int64_t>(speakers.begin(), speakers.end()).size()));
        if (services_.environment.retrievalIndexing) {
            const auto& recordings = library_.allRecordings();
            auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
            if (entry != recordings.end())
                neighbours_.indexRecordingForRAG({id, entry->title, entry->date, turns});
        }
        setTranscriptionStatus(std::nullopt);
        setTranscribingRecordingID(std::nullopt);
    });
    return true;
}

std::optional<std::string> ProcessingArea::transcriptionPrompt(const Uuid& recordingID)
{
    // Taken before the attendees join the glossary.
    std::string prompt = library_.personalDictionary().whisperInitialPrompt(kGlossaryBudget);
    std::vector<std::string> names;
    if (const auto event = neighbours_.recordingEvent(recordingID)) {
        for (const auto& name : event->attendeeNames)
            if (!name.empty())
                names.push_back(name);
    }
    if (!names.empty()) {
        auto dictionary = library_.personalDictionary();
        dictionary.learnAll(names);
        library_.setPersonalDictionary(std::move(dictionary));
        prompt = prompt.empty() ? meetingSentence(names) : prompt + " " + meetingSentence(names);
    }
    if (prompt.empty())
        return std::nullopt;
    return prompt;
}

bool ProcessingArea::hasUsableTranscript(const Uuid& id) const
{
    const auto& transcripts = library_.transcriptByRecording();
    auto it = transcripts.find(id);
    return it != transcripts.end() && hasUsableText(it->second);
}

} // namespace vondrel
