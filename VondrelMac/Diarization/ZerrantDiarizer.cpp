/*
 * Adapts the offline diarizer to the engine interface, one call at a time. Each public operation
 * that uses a model takes a Turn, which marks the adapter busy without keeping the mutex, so
 * modelsReady() can answer during long work. All diarize overloads lead to diarizeVoices(), which
 * picks the shared or a per-call manager, runs it and converts labels to local speaker numbers.
 */
#include "VondrelMac/Diarization/ZerrantDiarizer.h"

#include "VondrelCore/Engines/DiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Diarizer/SpeakerLocalIndex.h"
#include "ZerrantAudio/Diarizer/TimedSpeakerSegment.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

#include <algorithm>
#include <cmath>

namespace vondrel {

// Holds the adapter for one call; waiting for it ends on cancellation.
class ZerrantDiarizer::Turn {
public:
    explicit Turn(ZerrantDiarizer& owner)
        : owner_(owner)
    {
        const auto token = platform::currentCancellationToken();
        // The callback locks the same mutex, so it is registered before this thread takes the lock
        // and, by reverse destruction, released after it is given up.
        auto wake = token.onCancel([&owner] {
            std::lock_guard lock(owner.mutex_);
            owner.released_.notify_all();
        });
        std::unique_lock lock(owner.mutex_);
        owner.released_.wait(lock, [&] { return !owner.busy_ || token.isCancelled(); });
        // Cancellation wins even when the adapter is free. Throwing from the constructor means the
        // destructor does not run, so another caller's busy mark stays untouched.
        if (token.isCancelled())
            throw platform::CancellationError();
        owner.busy_ = true;
    }
    ~Turn()
    {
        {
            std::lock_guard lock(owner_.mutex_);
            owner_.busy_ = false;
        }
        // Everyone is woken: a single wake-up could go to a cancelled waiter, which leaves without
        // taking the turn or passing the signal on.
        owner_.released_.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    ZerrantDiarizer& owner_;
};

bool ZerrantDiarizer::modelsReady() const
{
    std::lock_guard lock(mutex_);
    return modelsReady_;
}

void ZerrantDiarizer::prepare(const Progress& progress)
{
    // Turns do not nest. Code already holding one must call prepareSharedModels(), since calling
    // prepare() would wait for itself.
    Turn turn(*this);
    prepareSharedModels(progress);
}

// Called holding a turn: modelsReady_ changes only there.
void ZerrantDiarizer::prepareSharedModels(const Progress& progress)
{
    if (modelsReady())
        return;
    zerrant::DownloadUtils::ProgressHandler downloads;
    if (progress)
        downloads = [progress](const zerrant::DownloadUtils::DownloadProgress& report) {
            // A fraction of 0.427 is reported as 43 of 100; the clamp keeps values outside 0 to 1
            // within the scale.
            progress(std::clamp<int64_t>(std::llround(report.fractionCompleted * 100), 0, 100), 100);
        };
    try {
        manager_.prepareModels(std::nullopt, false, downloads);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const zerrant::OfflineDiarizationError& error) {
        // The loader's own words: the advice around them already says the
        // models did not load.
        throw DiarizationError::modelLoadFailed(
            error.kind() == zerrant::OfflineDiarizationErrorKind::modelNotLoaded ? error.message() : std::string(error.what()));
    } catch (const std::exception& error) {
        throw DiarizationError::modelLoadFailed(error.what());
    }
    std::lock_guard lock(mutex_);
    modelsReady_ = true;
}

std::vector<DiarizationSegment> ZerrantDiarizer::diarize(const std::filesystem::path& audioFile,
    std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers)
{
    return diarize(audioFile, minSpeakers, maxSpeakers, {});
}

std::vector<DiarizationSegment> ZerrantDiarizer::diarize(const std::filesystem::path& audioFile,
    std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers, const Progress& progress)
{
    return diarizeVoices(audioFile, minSpeakers, maxSpeakers, progress).segments;
}

DiarizationEngine::Voiced ZerrantDiarizer::diarizeVoices(const std::filesystem::path& audioFile,
    std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers, const Progress& progress)
{
    Turn turn(*this);
    // Declared after the turn, so a per-call manager is destroyed before the next caller gets in.
    // One bound alone is enough to need it.
    std::optional<zerrant::OfflineDiarizerManager> perCall;
    if (!minSpeakers && !maxSpeakers) {
        prepareSharedModels({});
    } else {
        perCall.emplace(configuration(minSpeakers, maxSpeakers));
        perCall->prepareModels();
    }
    // Both branches are lvalues of one type, so this binds to the chosen manager without copying
    // it.
    auto& manager = perCall ? *perCall : manager_;
    try {
        const auto result = manager.process(audioFile, progress);
        Voiced voiced{segments(result.segments), {}};
        // Without a speaker database the segments are still returned, with no voices.
        if (result.speakerDatabase)
            voiced.voices = voices(*result.speakerDatabase);
        return voiced;
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw DiarizationError::inferenceFailed(error.what());
    }
}

zerrant::OfflineDiarizerConfig ZerrantDiarizer::configuration(std::optional<int64_t> minSpeakers,
    std::optional<int64_t> maxSpeakers)
{
    return zerrant::OfflineDiarizerConfig::defaultConfig().withSpeakerBounds(minSpeakers, maxSpeakers);
}

std::vector<DiarizationSegment> ZerrantDiarizer::segments(const std::vector<zerrant::TimedSpeakerSegment>& timed)
{
    std::vector<DiarizationSegment> converted;
    converted.reserve(timed.size());
    for (const auto& segment : timed)
        converted.push_back({static_cast<double>(segment.startTimeSeconds), static_cast<double>(segment.endTimeSeconds),
            zerrant::speakerLocalIndex(segment.speakerId)});
    // Stability keeps the library's order for segments that start together, as overlapping
    // speakers can.
    std::stable_sort(converted.begin(), converted.end(),
        [](const DiarizationSegment& a, const DiarizationSegment& b) { return a.startSec < b.startSec; });
    return converted;
}

std::map<int64_t, std::vector<float>> ZerrantDiarizer::voices(const std::map<std::string, std::vector<float>>& byLabel)
{
    std::map<int64_t, std::vector<float>> voices;
    // A speaker without an embedding has no entry at all, so lookups must allow for a missing
    // number. If two labels gave the same number, the later label in map order would win.
    for (const auto& [label, embedding] : byLabel)
        if (!embedding.empty())
            voices[zerrant::speakerLocalIndex(label)] = embedding;
    return voices;
}

} // namespace vondrel
