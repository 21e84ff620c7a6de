/*
 * Turns text, phoneme tokens or prepared ids into audio by running tokenizer, frame generation and
 * nanocodec decoding in that order. The synthesize overloads and warmup take the mutex; the
 * private synthesizeTokenized and synthesizeChunks expect it to be held already. Text that splits
 * into two or more chunks goes through synthesizeChunks, where one chunk's decode runs as a task
 * while the next chunk's frames are generated; other input is decoded inline. Chunk audio is
 * stored by chunk index and joined with silence afterwards.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesizer.h"

#include "ZerrantAudio/TTS/Magpie/MagpieChunker.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieModelStore.h"
#include "ZerrantAudio/TTS/Magpie/MagpieNanocodec.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizer.h"

#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/NumberText.h"

#include <chrono>
#include <cmath>
#include <exception>

namespace zerrant {

namespace {

// One background decode with its result.
struct PendingNanocodecJob {
    // Shared with the task, which fills it in; read it only after waiting on the task.
    std::shared_ptr<MagpieSynthesizer::NanocodecJobResult> result;
    platform::Task task;
};

PendingNanocodecJob startNanocodecJob(const platform::CompiledModel& model, int64_t numCodebooks,
    std::vector<std::vector<int32_t>> codebookRows, int64_t chunkIndex)
{
    auto result = std::make_shared<MagpieSynthesizer::NanocodecJobResult>();
    result->chunkIndex = chunkIndex;
    // The closure holds its own copy of the model object, the moved rows and a share of the
    // result, so it doesn't depend on the starting call's locals.
    platform::Task task(
        [model, numCodebooks, rows = std::move(codebookRows), result] {
            const MagpieNanocodec decoder(model, numCodebooks, MagpieConstants::samplesPerFrame);
            const auto started = std::chrono::steady_clock::now();
            result->samples = decoder.decode(rows);
            result->seconds = platform::secondsSince(started);
        },
        "magpie-nanocodec");
    return {std::move(result), std::move(task)};
}

} // namespace

MagpieSynthesizer::MagpieSynthesizer(std::shared_ptr<MagpieModelStore> store, std::shared_ptr<MagpieTokenizer> tokenizer)
    : store_(std::move(store))
    , tokenizer_(std::move(tokenizer))
{
}

void MagpieSynthesizer::peakNormalize(std::vector<float>& samples)
{
    if (samples.empty())
        return;
    float peak = 0;
    for (const float sample : samples)
        if (std::fabs(sample) > peak)
            peak = std::fabs(sample);
    // Silence has no peak to scale by, and dividing by 0 would spoil the samples. NaN samples fail
    // the comparison above and never become the peak.
    if (!(peak > 0))
        return;
    // Quiet audio is raised as well as loud audio lowered: a peak of 0.5 gives a scale of twice
    // the target.
    const float scale = MagpieConstants::peakNormalizeTarget / peak;
    for (float& sample : samples)
        sample *= scale;
}

// Pushes a single full stop through the stages once and drops the audio, so the models have
// already run when a later call needs them.
void MagpieSynthesizer::warmup()
{
    std::lock_guard lock(mutex_);
    MagpieSynthesisOptions options;
    options.temperature = 1.0f;
    options.topK = 1;
    options.maxSteps = 16;
    options.minFrames = 32;
    options.cfgScale = 1.0f;
    options.seed = 0;
    options.peakNormalize = false;
    options.allowIpaOverride = false;
    const auto tokenized = tokenizer_->tokenize(".", MagpieLanguage::english, options);
    // generateFrames and decode are called directly because synthesize would lock the
    // non-recursive mutex_ a second time.
    const auto frames = generateFrames(tokenized, MagpieSpeaker::john, options);
    const auto bundle = store_->constants();
    const MagpieNanocodec decoder(store_->nanocodecDecoder(), bundle->config.numCodebooks, MagpieConstants::samplesPerFrame);
    decoder.decode(frames.codebookRows);
    logger_.info("Warmup complete (text_encoder + prefill + decoder_step + nanocodec)");
}

MagpieSynthesisResult MagpieSynthesizer::synthesize(const MagpieTokenizedText& tokenized, MagpieSpeaker speaker,
    const MagpieSynthesisOptions& options)
{
    std::lock_guard lock(mutex_);
    return synthesizeTokenized(tokenized, speaker, options);
}

MagpieSynthesisResult MagpieSynthesizer::synthesize(const MagpiePhonemeTokens& phonemes, MagpieSpeaker speaker,
    const MagpieSynthesisOptions& options)
{
    std::lock_guard lock(mutex_);
    return synthesizeTokenized(tokenizer_->tokenize(phonemes), speaker, options);
}

// Shared by the locking overloads; the caller must hold mutex_, and taking it here would deadlock.
MagpieSynthesisResult MagpieSynthesizer::synthesizeTokenized(const MagpieTokenizedText& tokenized, MagpieSpeaker speaker,
    const MagpieSynthesisOptions& options)
{
    const auto frames = generateFrames(tokenized, speaker, options);
    const auto model = store_->nanocodecDecoder();
    const auto bundle = store_->constants();
    const MagpieNanocodec decoder(model, bundle->config.numCodebooks, MagpieConstants::samplesPerFrame);
    const auto started = std::chrono::steady_clock::now();
    MagpieSynthesisResult result;
    result.samples = decoder.decode(frames.codebookRows);
    const double nanocodecSeconds = platform::secondsSince(started);
    logger_.info("nanocodec done in " + platform::fixedText(nanocodecSeconds * 1000.0, 0) + "ms");
    if (options.peakNormalize)
        peakNormalize(result.samples);
    result.sampleRate = MagpieConstants::sampleRate;
    result.codeCount = frames.numFrames;
    result.finishedOnEos = frames.finishedOnEos;
    result.timings = {frames.textEncoderSeconds, frames.prefillSeconds, frames.arLoopSeconds, frames.decoderStepSeconds,
        frames.samplerSeconds, nanocodecSeconds};
    return result;
}

MagpieSynthesisResult MagpieSynthesizer::synthesize(std::string_view text, MagpieSpeaker speaker, MagpieLanguage language,
    const MagpieSynthesisOptions& options)
{
    std::lock_guard lock(mutex_);
    const auto chunks = MagpieChunker::chunk(text, language);
    logger_.info("Chunker produced " + std::to_string(chunks.size()) + " chunk(s) from "
        + std::to_string(platform::characterCount(text)) + "-char input (lang=" + std::string(rawValue(language)) + ")");
    // No chunk at all also lands here. The original text is tokenized, not the chunk's trimmed
    // copy.
    if (chunks.size() < 2)
        return synthesizeTokenized(tokenizer_->tokenize(text, language, options), speaker, options);
    return synthesizeChunks(chunks, speaker, language, options);
}

MagpieSynthesisResult MagpieSynthesizer::synthesizeChunks(const std::vector<MagpieTextChunk>& chunks, MagpieSpeaker speaker,
    MagpieLanguage language, const MagpieSynthesisOptions& options)
{
    const auto model = store_->nanocodecDecoder();
    const auto numCodebooks = store_->constants()->config.numCodebooks;
    auto chunkOptions = options;
    // Levels are set once over the joined audio instead. Chunks peaking at 0.5 and 0.25 keep their
    // 2:1 ratio, which scaling each by its own peak would lose.
    chunkOptions.peakNormalize = false;
    const size_t n = chunks.size();
    std::vector<std::vector<float>> slots(n);
    MagpieSynthesisResult result;
    auto& sums = result.timings;
    // The latest decode not yet collected. With three chunks: start 0, generate 1, start 1,
    // collect 0, generate 2, start 2, collect 1, and collect 2 after the loop.
    std::optional<PendingNanocodecJob> pending;
    const auto collect = [&](PendingNanocodecJob& job) {
        // The wait has to come first, since the task writes samples and seconds.
        job.task.wait();
        slots[static_cast<size_t>(job.result->chunkIndex)] = std::move(job.result->samples);
        // These seconds can overlap the generation of the next chunk, so the stage sums may exceed
        // the elapsed time.
        sums.nanocodecSeconds += job.result->seconds;
    };
    try {
        for (size_t i = 0; i < n; ++i) {
            const auto& chunk = chunks[i];
            logger_.info("Synthesizing chunk " + std::to_string(i + 1) + "/" + std::to_string(n) + " ("
                + std::to_string(platform::characterCount(chunk.text)) + " chars, est " + std::to_string(chunk.estimatedCodes)
                + " codes)");
            const auto tokenized = tokenizer_->tokenize(chunk.text, language, chunkOptions);
            auto frames = generateFrames(tokenized, speaker, chunkOptions);
            result.codeCount += frames.numFrames;
            result.finishedOnEos = frames.finishedOnEos;
            // Only codebookRows is moved out; the timings in frames are still read below.
            auto job = startNanocodecJob(model, numCodebooks, std::move(frames.codebookRows), static_cast<int64_t>(i));
            if (pending)
                collect(*pending);
            pending = std::move(job);
            sums.textEncoderSeconds += frames.textEncoderSeconds;
            sums.prefillSeconds += frames.prefillSeconds;
            sums.arLoopSeconds += frames.arLoopSeconds;
            sums.decoderStepSeconds += frames.decoderStepSeconds;
            sums.samplerSeconds += frames.samplerSeconds;
        }
        // Needs at least one chunk, or pending would be empty; synthesize calls this with two or
        // more.
        collect(*pending);
    } catch (...) {
        // No decode outlives a failed call.
        if (pending) {
            pending->task.cancel();
            pending->task.join();
        }
        throw;
    }

    // Multiplies before dividing to keep precision: at 22050 Hz, 250 ms is 5512500 / 1000 = 5512
    // samples. Zero and negative pauses give 0, so the casts to size_t below never see a negative
    // count.
    const auto pauseSamples = [](int64_t ms) {
        return ms * MagpieConstants::sampleRate >= 1000 ? ms * MagpieConstants::sampleRate / 1000 : 0;
    };
    // Must count as the copy loop does: a pause follows each chunk but the last. Chunks of 1000
    // and 2000 samples with 250 ms between make 8512.
    size_t total = 0;
    for (size_t i = 0; i < n; ++i)
        total += slots[i].size() + (i + 1 < n ? static_cast<size_t>(pauseSamples(chunks[i].pauseAfterMs)) : 0);
    result.samples.reserve(total);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            result.samples.insert(result.samples.end(), static_cast<size_t>(pauseSamples(chunks[i - 1].pauseAfterMs)), 0.0f);
        result.samples.insert(result.samples.end(), slots[i].begin(), slots[i].end());
    }
    if (options.peakNormalize)
        peakNormalize(result.samples);
    result.sampleRate = MagpieConstants::sampleRate;
    return result;
}

} // namespace zerrant
