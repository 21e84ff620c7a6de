/*
 * Chooses between converting a whole file in memory and reading it through a disk-backed source,
 * then runs long audio through ChunkProcessor. The disk-backed path opens a progress session, and
 * transcribeLong ends it as finished or failed once the source is released. Both methods test the
 * same maxModelSamples limit, so a session opened by the first is ended by the second.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"

#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"
#include "ZerrantAudio/Audio/AudioSourceFactory.h"
#include "ZerrantAudio/Shared/ASRConstants.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Shared/Int64Range.h"

#include "Platform/Audio/AudioFile.h"

#include <cmath>

namespace zerrant {

ASRResult AsrManager::transcribe(const std::filesystem::path& file, TdtDecoderState& decoderState, std::optional<Language> language)
{
    if (config_.streamingEnabled) {
        int64_t estimated = 0;
        {
            // The inner scope destroys the AudioFile before either path below opens the file
            // again. An 8000 Hz file of 80000 frames, with config_.sampleRate at 16000, gives
            // 16000 / 8000 * 80000 = 160000 samples.
            platform::AudioFile audio(file);
            const double rate = audio.format().sampleRate;
            const double samples = std::ceil(static_cast<double>(config_.sampleRate) / rate * static_cast<double>(audio.frameCount()));
            // A rate no estimate can come from leaves the file to the converter, which reports it.
            estimated = samples >= 0 && fitsInt64(samples) ? static_cast<int64_t>(samples) : 0;
        }
        // An estimate equal to the threshold still takes the in-memory path.
        if (config_.streamingThreshold < estimated)
            return transcribeDiskBacked(file, decoderState, language);
    }
    return transcribe(audioConverter_.resampleAudioFile(file), decoderState, language);
}

ASRResult AsrManager::transcribeDiskBacked(const std::filesystem::path& file, TdtDecoderState&, std::optional<Language> language)
{
    if (!isAvailable())
        throw ASRError::notInitialized();
    // Taken before the source is made, so the elapsed time covers that work too.
    const auto start = std::chrono::steady_clock::now();
    auto source = AudioSourceFactory().makeDiskBackedSource(file, config_.sampleRate).first;
    const int64_t total = source.sampleCount();
    if (total < ASRConstants::minimumSamples(config_.sampleRate)) {
        source.cleanup();
        throw ASRError::invalidAudioData();
    }
    if (total > ASRConstants::maxModelSamples)
        progressEmitter_.ensureSession();
    // The lambda holds source by reference, which is valid because transcribeLong calls it before
    // returning.
    return transcribeLong(source, total, start, language, [&source] { source.cleanup(); });
}

ASRResult AsrManager::transcribeLong(const AudioSampleSource& source, int64_t totalSamples,
    std::chrono::steady_clock::time_point start, std::optional<Language> language, const std::function<void()>& release)
{
    // Only audio longer than one window has a session of its own.
    const bool inSession = totalSamples > ASRConstants::maxModelSamples;
    try {
        auto result = ChunkProcessor(source, totalSamples).process(*this, start,
            [this](double fraction) { reportProgress(fraction); }, language);
        // Calling an empty std::function throws, so the test lets a caller with nothing to release
        // pass an empty one.
        if (release)
            release();
        if (inSession)
            progressEmitter_.finishSession();
        return result;
    } catch (...) {
        if (release)
            release();
        // The exception is captured for the session while it is still being handled; the bare
        // throw then passes the same one on to the caller.
        if (inSession)
            progressEmitter_.failSession(std::current_exception());
        throw;
    }
}

void AsrManager::reportProgress(double fraction) { progressEmitter_.report(fraction); }

} // namespace zerrant
