#pragma once

#include "ZerrantAudio/ASR/ASRResult.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModelVersion.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkIndexedToken.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkStartDecision.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkTaskResult.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkToken.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkWindow.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkWindowGeometry.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkWorkerPool.h"
#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Text/Language.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zerrant {

class AsrManager;

// Transcribes audio longer than one model window: overlapping windows of
// whole encoder frames, decoded at once on a pool of transcribers sharing
// the loaded models, joined at their overlaps by matching tokens. Made for
// one transcription; the sample source must outlive it.
class ChunkProcessor {
public:
    using Token = ChunkToken;
    using IndexedToken = ChunkIndexedToken;
    using TaskResult = ChunkTaskResult;
    using Clock = std::chrono::steady_clock;
    // Called on the calling thread with fractions in [0, 1]; may be empty.
    using ProgressHandler = std::function<void(double)>;

    static constexpr int64_t geometrySampleRate = 16000;
    static constexpr int64_t frameSamples = 1280;
    static constexpr double frameSeconds = 0.08;
    static constexpr int64_t maxModelSamples = 240000;
    static constexpr int64_t preprocessorReserveSamples = 160;
    static constexpr int64_t seamMarginSamples = 7680;
    static constexpr int64_t wideSearchFrames = 50;
    static constexpr int64_t narrowSearchFrames = 6;
    static constexpr int64_t energyHalfWidth = 1280;
    static constexpr float strongSilenceRatio = 0.05f;
    static constexpr float acceptableSilenceRatio = 0.35f;
    static constexpr float warmupLoudnessRatio = 0.8f;
    static constexpr float speechThreshold = 0.003f;
    static constexpr int64_t speechLookAheadSamples = 3200;
    static constexpr int64_t speechPieceSamples = 320;

    // Throws std::invalid_argument for an overlap that is negative, not
    // finite, or whose sample count does not fit, for a negative total,
    // context or warm-up, and for a context longer than the stride of the
    // windows it makes.
    ChunkProcessor(const AudioSampleSource& sampleSource, int64_t totalSamples, double overlapSeconds = 2.0,
        int64_t melContextSamples = 1280, int64_t noMelWarmupPrefixFrames = 0);

    // Decodes the windows on the manager's pool and joins them. Errors of
    // the sample source and of any window pass on unchanged after every
    // window has ended; cancellation of the calling task ends the call.
    ASRResult process(AsrManager& manager, Clock::time_point startTime, const ProgressHandler& progressHandler = {},
        std::optional<Language> language = std::nullopt) const;

    // Decodes chunk after chunk on the pool's first worker, each from a
    // fresh state: three boundary plans tried on the first chunks after
    // chunk 0, the rest with the one that did best.
    ASRResult processWithDualDecodeArbitration(AsrManager& manager, const ChunkWorkerPool& workers, int64_t decoderLayers,
        int64_t maxModelSamples, Clock::time_point startTime, const ProgressHandler& progressHandler,
        std::optional<Language> language) const;

    // Geometry.
    ChunkWindowGeometry windowGeometry(bool useMelContext, std::optional<AsrModelVersion> modelVersion) const;
    int64_t strideSamples(int64_t chunkSamples) const;

    // Window starts: fixed strides, or boundaries moved into nearby silence.
    std::vector<ChunkStartDecision> fixedChunkStarts(int64_t strideSamples) const;
    // A window that carries `warmupSamples` of warm-up audio is that much
    // shorter, so the boundary after it comes that much earlier.
    std::vector<ChunkStartDecision> silenceAlignedChunkStarts(int64_t chunkSamples, int64_t strideSamples,
        bool allowWarmupPrefix, int64_t warmupSamples = 0) const;
    // Whether speech (RMS ≥ 0.003 in a 320-sample piece) or the end of the
    // audio lies within 3200 samples after `position`.
    bool hasSpeechAhead(int64_t position) const;
    // Mean square of the samples within `halfWidth` of `centre`; 0 when none.
    float meanEnergy(int64_t centre, int64_t halfWidth) const;

    // The worker pool: the manager, then max(parallelChunkConcurrency, 1) − 1
    // managers on its loaded models; none when a further worker is needed
    // and no models are loaded.
    std::optional<ChunkWorkerPool> makeWorkerPool(AsrManager& manager, int size) const;

    // `count` samples from `offset` into a zeroed buffer (zeros past the end).
    std::vector<float> readSamples(int64_t offset, int64_t count) const;

    // Decodes one window on `worker` from a fresh decoder state: padded to
    // `maxModelSamples`, frames ⌈count ÷ 1280⌉ from the window's first
    // sample, global frame offset readStart ÷ 1280, and the left context
    // skipped by the decoder.
    static TaskResult decodeWindow(AsrManager& worker, const ChunkWindow& window, int64_t decoderLayers,
        int64_t maxModelSamples, std::optional<Language> language, int64_t workerIndex);

    // Joins the running list and the next window's list at their overlap.
    std::vector<Token> mergeChunks(const std::vector<Token>& left, const std::vector<Token>& right) const;
    // Splices at matched pairs of zone positions (strictly ascending in both
    // lists, else std::invalid_argument; none joins the lists): the left side
    // up to the first match, matched tokens from the left, the longer gap
    // between matches (a tie keeps the left), the right side after the last.
    static std::vector<Token> mergeUsingMatches(std::span<const std::pair<size_t, size_t>> matches,
        std::span<const IndexedToken> leftOverlap, std::span<const IndexedToken> rightOverlap,
        const std::vector<Token>& left, const std::vector<Token>& right);

    // The result of the windows' token lists in window order: joined,
    // sorted stably by frame, text and timings from the manager's
    // vocabulary, duration from the manager's sample rate.
    ASRResult assembleResult(const AsrManager& manager, const std::vector<std::vector<Token>>& windows,
        Clock::time_point startTime) const;

    const AudioSampleSource& sampleSource() const { return *sampleSource_; }
    int64_t totalSamples() const { return totalSamples_; }
    double overlapSeconds() const { return overlapSeconds_; }
    int64_t melContextSamples() const { return melContextSamples_; }
    int64_t noMelWarmupPrefixFrames() const { return noMelWarmupPrefixFrames_; }
    const AppLogger& logger() const { return logger_; }

private:
    const AudioSampleSource* sampleSource_;
    int64_t totalSamples_;
    AppLogger logger_{"ChunkProcessor"};
    double overlapSeconds_;
    int64_t melContextSamples_;
    int64_t noMelWarmupPrefixFrames_;
};

} // namespace zerrant
