/*
 * Decodes one long recording while choosing between three chunk plans. The entry point at the end
 * picks a worker, has the plans computed and hands them to run, which decodes chunk 0 once,
 * tallies up to three probe chunks per plan, lets the choice pick a plan and decodes the remainder
 * with it. The winner's probe lists are moved into the result, so probe audio is not decoded
 * again. Tallies must stay aligned by chunk index, because the later loop continues right after
 * the probe.
 */
#include "ZerrantAudio/ASR/Parakeet/DualDecodePass.h"

#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkWindow.h"
#include "ZerrantAudio/ASR/Parakeet/DualDecodeChoice.h"
#include "ZerrantAudio/ASR/Parakeet/DualDecodeTally.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zerrant {

namespace {

// Warm-up audio is paid for out of the window, so prefix plus length stays at the full chunk size:
// 239360 − 8960 leaves 230400 samples.
int64_t windowAfterPrefix(int64_t prefix)
{
    return std::max(DualDecodePass::chunkSamples - prefix, DualDecodePass::shortestWindowSamples);
}

// Capping at the start keeps the read position from going below sample 0: a start of 5120 gets
// 5120 warm-up samples, not 8960.
int64_t prefixBefore(int64_t start)
{
    return std::min(start, DualDecodePass::warmupSamples);
}

// Frames apart two decodes of one token may lie and still agree: half the
// overlap's whole frames.
int64_t agreementToleranceFrames(double overlapSeconds)
{
    // Rounds down twice: an overlap of 25 whole frames gives a tolerance of 12.
    return static_cast<int64_t>(std::floor(overlapSeconds / ChunkProcessor::frameSeconds)) / 2;
}

} // namespace

DualDecodePass::DualDecodePass(const ChunkProcessor& processor, AsrManager& worker, int64_t decoderLayers,
    int64_t maxModelSamples, std::optional<Language> language)
    : processor_(processor)
    , worker_(worker)
    , decoderLayers_(decoderLayers)
    , maxModelSamples_(maxModelSamples)
    , language_(language)
{
}

DualDecodePass::Plans DualDecodePass::plans(const ChunkProcessor& processor)
{
    const int64_t stride = processor.strideSamples(chunkSamples);
    Plans plans;
    plans.a = processor.silenceAlignedChunkStarts(chunkSamples, stride, false);
    plans.b = processor.silenceAlignedChunkStarts(chunkSamples, stride, true, warmupSamples);
    plans.c = processor.fixedChunkStarts(stride);
    return plans;
}

std::vector<ChunkToken> DualDecodePass::decode(int64_t start, int64_t prefix, int64_t length) const
{
    const int64_t total = processor_.totalSamples();
    const int64_t end = std::min(start + length, total);
    if (start >= end)
        return {};
    ChunkWindow window;
    window.readStart = start - prefix;
    window.samples = processor_.readSamples(window.readStart, end - window.readStart);
    // Tested with the uncut length, so a window that ends exactly at the end of the audio also
    // counts as the last one.
    window.isLastChunk = start + length >= total;
    // Warm-up frames are decoded for context, but their tokens belong to the preceding chunk.
    // Without this limit they would appear twice.
    if (prefix > 0)
        window.emitFromGlobalFrame = start / ChunkProcessor::frameSamples;
    return ChunkProcessor::decodeWindow(worker_, window, decoderLayers_, maxModelSamples_, language_, 0).tokens;
}

ASRResult DualDecodePass::run(const AsrManager& manager, const Plans& plans, ChunkProcessor::Clock::time_point startTime,
    const ChunkProcessor::ProgressHandler& progressHandler) const
{
    std::vector<std::vector<ChunkToken>> chunks;
    if (plans.a.empty())
        return processor_.assembleResult(manager, chunks, startTime);
    chunks.reserve(plans.a.size());
    const auto report = [&](size_t decoded) {
        if (progressHandler)
            progressHandler(std::min(static_cast<double>(decoded) / static_cast<double>(plans.a.size()), 1.0));
    };

    // Each plan starts at 0, so this one decode serves whichever plan wins.
    chunks.push_back(decode(plans.a.front().start));
    report(1);

    // B and C reuse A's decode wherever their window would be the same one.
    const size_t probeEnd = std::min(plans.a.size() - 1, probeChunks);
    DualDecodeTally a;
    DualDecodeTally b;
    DualDecodeTally c;
    if (probeEnd > 0)
        platform::checkCancellation();
    for (size_t k = 1; k <= probeEnd; ++k) {
        const int64_t start = plans.a[k].start;
        auto listA = decode(start);
        // Where B has fewer chunks than A, A's start stands in, which keeps the tallies equally
        // long.
        const auto decisionB = k < plans.b.size() ? plans.b[k] : ChunkStartDecision{start, false};
        // With warm-up audio the window differs from A's even at an equal start, except at 0,
        // where the prefix is empty.
        if (decisionB.useWarmupPrefix ? start == 0 && decisionB.start == 0 : decisionB.start == start) {
            b.add(listA);
        } else if (decisionB.useWarmupPrefix) {
            const int64_t prefix = prefixBefore(decisionB.start);
            b.add(decode(decisionB.start, prefix, windowAfterPrefix(prefix)));
        } else {
            b.add(decode(decisionB.start));
        }
        // Must come before the next line, which moves listA away.
        c.add(k < plans.c.size() && plans.c[k].start != start ? decode(plans.c[k].start) : listA);
        a.add(std::move(listA));
        if (k != probeEnd)
            platform::checkCancellation();
    }

    const auto choice = DualDecodeChoice::choose(a, b, c, agreementToleranceFrames(processor_.overlapSeconds()));
    if (AppLogger::isEnabled(AppLogger::Level::debug))
        processor_.logger().debug(choice.probeLine());

    const bool planB = choice.plan == DualDecodeChoice::Plan::b;
    // Taken after the choice has been made, since the loop below empties the chosen tally's lists.
    auto& chosen = planB ? b : choice.plan == DualDecodeChoice::Plan::c ? c : a;
    for (auto& chunk : chosen.chunks)
        chunks.push_back(std::move(chunk));
    if (probeEnd > 0)
        report(probeEnd + 1);

    const auto& plan = planB ? plans.b : choice.plan == DualDecodeChoice::Plan::c ? plans.c : plans.a;
    // With five chunks, 0 to 3 are already decoded and this loop handles chunk 4. If the chosen
    // plan has more chunks than A, the progress share is capped at 1.
    for (size_t index = probeEnd + 1; index < plan.size(); ++index) {
        platform::checkCancellation();
        const int64_t start = plan[index].start;
        const int64_t prefix = planB && plan[index].useWarmupPrefix ? prefixBefore(start) : 0;
        chunks.push_back(decode(start, prefix, windowAfterPrefix(prefix)));
        report(index + 1);
    }
    return processor_.assembleResult(manager, chunks, startTime);
}

ASRResult ChunkProcessor::processWithDualDecodeArbitration(AsrManager& manager, const ChunkWorkerPool& workers,
    int64_t decoderLayers, int64_t maxModelSamples, Clock::time_point startTime, const ProgressHandler& progressHandler,
    std::optional<Language> language) const
{
    // Only decoding moves to the pool's first worker; the result is still assembled with the
    // manager.
    AsrManager& worker = workers.size() > 0 ? workers.first() : manager;
    const DualDecodePass pass(*this, worker, decoderLayers, maxModelSamples, language);
    return pass.run(manager, DualDecodePass::plans(*this), startTime, progressHandler);
}

} // namespace zerrant
