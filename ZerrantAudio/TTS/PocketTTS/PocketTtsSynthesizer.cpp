/*
 * Turns text into audio frames on a background task and, for callers that want a whole result,
 * collects them into a WAV. Every overload ends up in the one streaming function that takes voice
 * data; those given a voice name first look it up in the bound store. The store is read on the
 * calling thread, because the binding is thread-local and the generation task would not see it.
 * That task owns a StreamingGenerator and sends its frames through a channel, whose end, normal or
 * with an exception, tells the reader that generation is over.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizer.h"

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/TTS/Common/AudioPostProcessor.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFlowDecoding.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsGeneration.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsKVCache.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiState.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsModelStore.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizerLog.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsTextChunking.h"
#include "ZerrantAudio/TTS/PocketTTS/SeededRNG.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Values/SystemRandom.h"

#include <bit>
#include <chrono>
#include <cstdio>

namespace zerrant::PocketTtsSynthesizer {

namespace {

// Null while no scope is open on this thread. The pointer does not own the store, so the store
// must outlive the scope.
thread_local PocketTtsModelStore* boundStore = nullptr;

std::string twoDecimals(double value)
{
    // snprintf stops at the size of the buffer, so an extreme value is cut short instead of
    // written past the end.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Everything one streaming generation owns; it runs on the stream's task.
struct StreamingGenerator {
    GenerationModels models;
    PocketTtsVoiceData voiceData;
    std::vector<TextChunk> chunks;
    // This one state and `rng` are passed to the frame loop of every chunk, whereas the KV cache
    // is prefilled anew for each.
    MimiState mimiState;
    platform::MultiArray bosEmb;
    SeededRNG rng;
    float temperature;
    PocketTtsLanguage language;

    void run(const platform::ChannelSender<AudioFrame>& frames)
    {
        const int64_t chunkCount = int64_t(chunks.size());
        for (int64_t i = 0; i < chunkCount; ++i) {
            const auto& chunk = chunks[size_t(i)];
            // The prepared text is only for the tokenizer and the log; the frame budget below is
            // taken from the chunk as cut.
            const auto [prepared, framesAfterEos] = prepareText(chunk.text, chunk.isMidSentence, language);
            const std::string number = std::to_string(i + 1);
            logger().info("Stream chunk " + number + "/" + std::to_string(chunkCount) + ": '" + prepared + "'");
            const auto ids = models.constants->tokenizer.encode(prepared);
            const auto rows = embedTokens(ids, models.constants->textEmbedTable);
            auto state = prefillKVCache(voiceData, rows, models.constants->bosBeforeVoice, models.condModel, models.condLayerKeys);
            const int64_t maxFrames = estimateMaxFrames(chunk.text);
            const bool finished = runFrameLoop(models, bosEmb, state, framesAfterEos, maxFrames, mimiState, rng, temperature,
                "Stream chunk " + number, [&](std::vector<float> samples, int64_t step) {
                    frames.send(AudioFrame {std::move(samples), step, i, chunkCount, std::nullopt});
                });
            // Cancellation is checked even after a finished chunk, so that a cancel arriving late
            // does not start the next prefill.
            if (!finished || platform::isCancelled())
                return;
        }
    }
};

uint64_t seedOrRandom(std::optional<uint64_t> seed) { return seed ? *seed : platform::systemRandom64(); }

} // namespace

const AppLogger& logger()
{
    // Built on first use, so it is ready whichever caller comes first, on whatever thread.
    static const AppLogger instance("PocketTtsSynthesizer");
    return instance;
}

// Keeps the store bound before, so scopes nest: with B opened inside A, closing B makes A current
// again. Scopes must therefore close in reverse order, on the thread that opened them.
ModelStoreScope::ModelStoreScope(PocketTtsModelStore& store)
    : previous_(std::exchange(boundStore, &store))
{
}

ModelStoreScope::~ModelStoreScope() { boundStore = previous_; }

PocketTtsModelStore& modelStoreContext()
{
    if (!boundStore)
        throw PocketTTSError::processingFailed("PocketTtsSynthesizer requires a model store context.");
    return *boundStore;
}

PocketTtsFrameStream synthesizeStreaming(std::string_view text, const PocketTtsVoiceData& voiceData, std::optional<uint64_t> seed,
    float temperature, int64_t maxTokensPerChunk, PocketTtsLanguage language)
{
    checkTemperature(temperature);
    auto& store = modelStoreContext();
    logger().info("PocketTTS streaming synthesis with custom voice: '" + std::string(text) + "'");
    auto models = requireGenerationModels(store);
    auto chunks = chunkText(text, models.constants->tokenizer, maxTokensPerChunk, language);
    auto mimiState = loadMimiInitialState(models.languageRoot, models.mimiKeys.stateShapes);
    auto bosEmb = makeBosEmbeddingArray(models.constants->bosEmbedding);
    // The values must follow the field order of StreamingGenerator. `models` is moved only now
    // because chunking and both arrays above needed its contents.
    auto generator = std::make_shared<StreamingGenerator>(StreamingGenerator {std::move(models), voiceData, std::move(chunks),
        std::move(mimiState), std::move(bosEmb), SeededRNG(seedOrRandom(seed)), temperature, language});

    auto [sender, receiver] = platform::makeChannel<AudioFrame>();
    platform::Task task(
        [generator, sender] {
            // Each way out finishes the channel, so a reader is not left waiting. A cancelled run
            // ends the frames just as a completed one does; any other exception travels to the
            // reader through finish(), as it cannot cross threads by itself.
            try {
                generator->run(sender);
                sender.finish();
            } catch (const platform::CancellationError&) {
                sender.finish();
            } catch (...) {
                sender.finish(std::current_exception());
            }
        },
        "PocketTTS generation");
    // A consumer that leaves stops the generation at its next check.
    sender.setOnTermination([token = task.token()]() mutable { token.cancel(); });
    // The token for the termination handler had to be taken before `task` is moved away here.
    return PocketTtsFrameStream(std::move(receiver), std::move(task));
}

PocketTtsFrameStream synthesizeStreaming(std::string_view text, const std::string& voice, std::optional<uint64_t> seed, float temperature,
    int64_t maxTokensPerChunk, PocketTtsLanguage language)
{
    // The overload called below checks this too, but only after the voice lookup; checking here
    // refuses a bad temperature before the store is touched.
    checkTemperature(temperature);
    auto& store = modelStoreContext();
    const auto voiceData = store.voiceData(voice);
    return synthesizeStreaming(text, voiceData, seed, temperature, maxTokensPerChunk, language);
}

// The flag cannot be called postProcess as in the header, since it would then hide the function of
// that name called in the body.
SynthesisResult synthesize(std::string_view text, const PocketTtsVoiceData& voiceData, std::optional<uint64_t> seed, float temperature,
    int64_t maxTokensPerChunk, PocketTtsLanguage language, bool withPostProcess)
{
    logger().info("PocketTTS synthesizing with custom voice: '" + std::string(text) + "'");
    const auto start = std::chrono::steady_clock::now();
    auto stream = synthesizeStreaming(text, voiceData, seed, temperature, maxTokensPerChunk, language);
    SynthesisResult result;
    while (auto frame = stream.next()) {
        // Frames are appended in order of arrival, with nothing put between chunks.
        result.samples.insert(result.samples.end(), frame->samples.begin(), frame->samples.end());
        ++result.frameCount;
    }
    // The stream also ends when the caller's task is cancelled: that is no complete result.
    platform::checkCancellation();
    logger().info("Generated " + std::to_string(result.frameCount) + " frames in "
        + twoDecimals(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) + "s");
    // Filtering comes before the WAV is built, so `audio` and `samples` hold the same signal.
    if (withPostProcess)
        postProcess(result.samples);
    result.audio = AudioWAV::data(result.samples, 24000);
    logger().info("Audio duration: " + twoDecimals(double(result.samples.size()) / 24000.0) + "s");
    return result;
}

SynthesisResult synthesize(std::string_view text, const std::string& voice, std::optional<uint64_t> seed, float temperature,
    int64_t maxTokensPerChunk, PocketTtsLanguage language, bool withPostProcess)
{
    checkTemperature(temperature);
    auto& store = modelStoreContext();
    const auto voiceData = store.voiceData(voice);
    return synthesize(text, voiceData, seed, temperature, maxTokensPerChunk, language, withPostProcess);
}

// A second-order filter in transposed direct form II. z1 and z2 hold its memory and start at zero
// on each call, so a signal has to be passed whole: in pieces, the filter would restart at each
// border. Since c1 and c2 are added, they carry the feedback terms with their sign already turned.
void applyShelf(std::span<float> samples)
{
    // Bit patterns pin each coefficient to one exact float, with no rounding from decimal text.
    const float b0 = std::bit_cast<float>(0x3F5765ACu);
    const float b1 = std::bit_cast<float>(0x3DAE250Du);
    const float c1 = std::bit_cast<float>(0x3DCEF8C5u);
    const float b2 = std::bit_cast<float>(0x3E155183u);
    const float c2 = std::bit_cast<float>(0xBE31771Cu);
    float z1 = 0.0f;
    float z2 = 0.0f;
    for (float& sample : samples) {
        const float x = sample;
        const float y = z1 + x * b0;
        // z1 has to be updated first, as it needs z2 from the previous sample.
        z1 = z2 + (x * b1 + y * c1);
        z2 = x * b2 + y * c2;
        sample = y;
    }
}

void postProcess(std::span<float> samples)
{
    // This rate must agree with the one synthesize() gives the WAV.
    AudioPostProcessor::highPass(samples, 24000.0f, 80.0f);
    if (samples.size() >= 3)
        applyShelf(samples);
}

} // namespace zerrant::PocketTtsSynthesizer
