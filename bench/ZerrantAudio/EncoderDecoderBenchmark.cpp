// The encoder-decoder recognisers on real-size models with random weights
// (made by bench/ZerrantAudio/make_encoder_decoder_models.py), over generated
// voice-like audio: the Cohere pipeline's transcribeLong with float32 and
// with float16 caches, the Qwen3 recogniser on 30-s pieces, and the Qwen3
// streaming wrapper fed 0.5-s blocks. Each runs beside a bare loop that makes
// the same predictions (same models, shapes and counts, inputs of no
// meaning, nothing else), in the same run. Prints per run the real-time
// factor (processing seconds per audio second), the ratio to its bare loop,
// the share of wall time outside predictions (features, caches, masks,
// logits and arg-max, embedding rows, penalties, text; goal: under 5%) and
// the prediction counts, and the processor seconds beside the bare loop's (a
// ratio that the machine's other work sways less); the thread counts set first.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_encoder_decoder_models.py /tmp/encoder-decoder-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/encoder_decoder_benchmark /tmp/encoder-decoder-models
//       [--threads N] [--minutes M] [--stream-minutes M] [--tokens N] [--only cohere|qwen3|recogniser|stream]
//
// Threads: N (default 6) for both the model runtime and BLAS. Minutes of
// audio: 10 for each run by default; the streaming wrapper re-transcribes
// up to 30 s every 2 s, so its run costs about 15 times the recogniser's
// (--stream-minutes shortens it). --tokens is Cohere's maxNewTokens per
// window (default 98: the 99 tokens a window can hold); the Cohere models
// never pick an end token, so every window decodes to its budget. --only
// qwen3 runs the recogniser and the wrapper, which share one loaded set.

#include "ZerrantAudio/ASR/Cohere/CohereAsrConfig.h"
#include "ZerrantAudio/ASR/Cohere/CohereMelSpectrogram.h"
#include "ZerrantAudio/ASR/Cohere/CoherePipeline.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrManager.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrModels.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3RoPE.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingManager.h"
#include "ZerrantAudio/ASR/Qwen3/WhisperMelSpectrogram.h"

#include "Platform/DSP/Blas.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PeakMemory.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/TimedModelLoad.h"
#include "bench/Support/Timing.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t kSampleRate = 16000;
constexpr int64_t kBlockSamples = 8000; // the streaming wrapper's 0.5-s blocks

// Cohere's shapes and windows.
constexpr int64_t kCohereFrames = 3500;
constexpr int64_t kCohereWindowSamples = 560000;
constexpr int64_t kCohereStrideSamples = 480000;
constexpr int64_t kCohereLayers = 8;
constexpr int64_t kCohereHeads = 8;
constexpr int64_t kCohereCache = 108;
constexpr int64_t kCohereHeadDim = 128;
constexpr int kCoherePrompt = 10;
constexpr int kCohereEnd = 3;

// Qwen3's shapes and prompt.
constexpr int64_t kQwenHopSamples = 160;
constexpr int64_t kQwenWindowFrames = 100;
constexpr int64_t kQwenHidden = 1024;
constexpr int64_t kQwenHeadDim = 128;
constexpr int kQwenCache = 512;
constexpr int kQwenPromptWithoutAudio = 15;
constexpr int64_t kQwenPieceSamples = 480000; // the recogniser's 30-s pieces

// Voice-like audio: a gliding harmonic tone in syllable-long bursts, with noise.
std::vector<float> generatedAudio(int64_t samples)
{
    std::vector<float> audio(static_cast<size_t>(samples));
    std::mt19937 random(49);
    std::normal_distribution<float> noise(0, 0.01F);
    double phase = 0;
    for (int64_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += 2 * M_PI * (130 + 50 * std::sin(2 * M_PI * 0.7 * t)) / kSampleRate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
        audio[i] = static_cast<float>(envelope * (0.3 * std::sin(phase) + 0.1 * std::sin(3 * phase))) + noise(random);
    }
    return audio;
}

// One timed run: wall time, the union of its prediction spans, what it made.
struct Measured {
    double wall = 0;
    double cpu = 0; // user and system seconds of all threads: less swayed by other work on the machine
    bench::PredictionSpans::Totals spans;
    size_t tokens = 0;
    std::string sample; // the start of the last text
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class Body>
Measured measure(Body&& body)
{
    Measured run;
    setPredictionObserver(&bench::PredictionSpans::record);
    bench::PredictionSpans::shared().take();
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    body(run);
    run.wall = bench::secondsSince(start);
    run.cpu = cpuSeconds() - cpuStart;
    run.spans = bench::PredictionSpans::shared().takeTotals();
    setPredictionObserver(nullptr);
    return run;
}

// The run between two bare loops, so that a load that drifts during the run
// shows as two different bare times; the ratio is to their mean.
template <class Bare, class Body>
void compare(const std::string& name, double audioSeconds, Bare&& bareBody, Body&& body)
{
    const auto before = measure(bareBody);
    const auto run = measure(body);
    const auto after = measure(bareBody);
    const double bare = (before.wall + after.wall) / 2;
    std::printf("%s, %.1f min of audio:\n", name.c_str(), audioSeconds / 60);
    std::printf("  real-time factor %.4f (%.2f x real time), %.3f x the bare loop (bare: %.4f; %.2f s before, %.2f s after)\n",
        run.wall / audioSeconds, audioSeconds / run.wall, run.wall / bare, bare / audioSeconds, before.wall, after.wall);
    std::printf("  processor time %.1f s, %.3f x the bare loop's (%.1f s before, %.1f s after); load average %s\n",
        run.cpu, run.cpu / ((before.cpu + after.cpu) / 2), before.cpu, after.cpu, bench::loadAverage().c_str());
    std::printf("  outside predictions: %.2f%% of %.2f s (%zu predictions; bare loop %.2f%%, %zu predictions)\n",
        100 * (run.wall - run.spans.covered) / run.wall, run.wall, run.spans.count,
        100 * (before.wall - before.spans.covered) / before.wall, before.spans.count);
    if (run.tokens > 0)
        std::printf("  %zu tokens, %zu in the bare loop; ", run.tokens, before.tokens);
    else
        std::printf("  %zu tokens in the bare loop; ", before.tokens);
    std::printf("text begins \"%s\"\n", run.sample.c_str());
}

std::string textStart(const std::string& text) { return text.substr(0, std::min<size_t>(text.size(), 60)); }

// --- Cohere

// The windows transcribeLong cuts: one up to 35 s, then every 30 s while the
// current one ends before the audio does.
int cohereWindows(int64_t samples)
{
    int windows = 1;
    for (int64_t start = 0; start + kCohereWindowSamples < samples; start += kCohereStrideSamples)
        ++windows;
    return windows;
}

// One window's predictions as the pipeline makes them: the encoder once, then
// one decoder call per position, the updated caches fed back as they come.
// The features are the pipeline's own, computed beforehand: the models' speed
// depends on the values (inputs of zeros run faster than audio's).
class BareCohere {
public:
    BareCohere(const CompiledModel& encoder, const CompiledModel& decoder, MultiArrayDataType cacheType,
        const zerrant::CohereMelSpectrogram& mel, const std::vector<float>& audio)
        : encoder_(encoder)
        , decoder_(decoder)
        , cacheType_(cacheType)
    {
        const auto count = static_cast<int64_t>(audio.size());
        for (int w = 0; w < cohereWindows(count); ++w) {
            const int64_t start = w * kCohereStrideSamples;
            const auto window = std::span<const float>(audio).subspan(
                static_cast<size_t>(start), static_cast<size_t>(std::min(kCohereWindowSamples, count - start)));
            auto output = mel.compute(window);
            const auto [rows, valid] =
                zerrant::CohereMelSpectrogram::padOrTruncate(std::move(output.mel), output.validFrames, kCohereFrames);
            MultiArray features({1, 128, kCohereFrames}, MultiArrayDataType::float32);
            for (size_t m = 0; m < 128; ++m)
                std::copy(rows[m].begin(), rows[m].end(), features.data<float>() + m * kCohereFrames);
            MultiArray length({1}, MultiArrayDataType::int32);
            length.setValue(0, static_cast<double>(valid));
            features_.push_back({std::move(features), std::move(length)});
        }
    }

    int windows() const { return static_cast<int>(features_.size()); }

    // `steps` decoder calls after window w's encoder; returns the ids picked
    // after the prompt.
    size_t window(int w, int steps)
    {
        const auto& [features, length] = features_.at(static_cast<size_t>(w));
        const auto encoded =
            encoder_.prediction(DictionaryFeatureProvider{{"input_features", features}, {"feature_length", length}});
        const auto hidden = encoded.multiArray("hidden_states");
        if (!hidden)
            throw std::runtime_error("the Cohere encoder gave no hidden_states");
        const int64_t positions = hidden->shape().at(1);

        MultiArray crossMask({1, 1, 1, positions}, cacheType_);
        crossMask.fill(0);
        MultiArray selfMask({1, 1, 1, kCohereCache}, cacheType_);
        selfMask.fill(-10000);
        MultiArray inputId({1, 1}, MultiArrayDataType::int32);
        MultiArray positionId({1, 1}, MultiArrayDataType::int32);
        DictionaryFeatureProvider input{{"input_id", inputId}, {"position_id", positionId},
            {"encoder_hidden_states", *hidden}, {"cross_attention_mask", crossMask}, {"attention_mask", selfMask}};
        for (int64_t layer = 0; layer < kCohereLayers; ++layer) {
            for (const char* kind : {"k_cache_", "v_cache_"}) {
                MultiArray cache({1, kCohereHeads, kCohereCache, kCohereHeadDim}, cacheType_);
                cache.fill(0);
                input.set(kind + std::to_string(layer), cache);
            }
        }
        size_t picked = 0;
        int token = 13764;
        for (int p = 0; p < steps; ++p) {
            inputId.setValue(0, token);
            positionId.setValue(0, p);
            selfMask.setValue(p, 0);
            const auto output = decoder_.prediction(input);
            const auto logits = output.multiArray("logits");
            if (!logits || logits->dataType() != MultiArrayDataType::float32)
                throw std::runtime_error("the Cohere decoder gave no float32 logits");
            const float* scores = logits->data<float>();
            token = static_cast<int>(std::max_element(scores, scores + logits->count()) - scores);
            if (p >= kCoherePrompt - 1)
                ++picked;
            for (int64_t layer = 0; layer < kCohereLayers; ++layer)
                for (const char* kind : {"k_cache_", "v_cache_"}) {
                    const auto name = kind + std::to_string(layer);
                    input.set(name, *output.multiArray(name + "_out"));
                }
        }
        return picked;
    }

private:
    const CompiledModel& encoder_;
    const CompiledModel& decoder_;
    MultiArrayDataType cacheType_;
    std::vector<std::pair<MultiArray, MultiArray>> features_; // "input_features", "feature_length"
};

void runCohere(const fs::path& root, const std::vector<float>& audio, int maxNewTokens)
{
    const double audioSeconds = static_cast<double>(audio.size()) / kSampleRate;
    const int windows = cohereWindows(static_cast<int64_t>(audio.size()));
    const int steps = std::min(maxNewTokens + kCoherePrompt, static_cast<int>(kCohereCache));
    std::printf("\nCohere: %d windows of 35 s, %d decoder calls each (maxNewTokens %d)\n", windows, steps, maxNewTokens);

    // 400-sample windows every 10 ms into 128 bands, power spectra.
    const zerrant::CoherePipeline pipeline(
        std::make_shared<zerrant::CohereMelSpectrogram>(zerrant::CohereMelSpectrogram::Config{}));
    for (const auto& [label, decoderFolder] : {std::pair{"float32 caches", root / "cohere"},
             std::pair{"float16 caches", root / "cohere-float16"}}) {
        const auto loadStart = Clock::now();
        const auto models = zerrant::CoherePipeline::loadModels(root / "cohere", decoderFolder, root / "cohere",
            zerrant::CoherePipeline::DecoderVariant::v2, ComputeUnits::cpuOnly);
        std::printf("  %s: loaded and checked in %.2f s; resident %.0f MB\n", label, bench::secondsSince(loadStart),
            vondrel::bench::statusBytes("VmRSS:") / 1048576.0);
        const auto cacheType = models.decoder.modelDescription().input("k_cache_0")->multiArrayConstraint->dataType;
        BareCohere bare(models.encoder, models.decoder, cacheType, pipeline.melExtractor(), audio);
        bare.window(0, 12); // first calls optimise the graphs

        compare(
            std::string("Cohere transcribeLong, ") + label, audioSeconds,
            [&](Measured& run) {
                for (int w = 0; w < bare.windows(); ++w)
                    run.tokens += bare.window(w, steps);
            },
            [&](Measured& run) {
                const auto result = pipeline.transcribeLong(audio, models, zerrant::CohereAsrConfig::Language::english,
                    maxNewTokens, 1.1F, 3);
                run.tokens = result.tokenIds.size();
                run.sample = textStart(result.text);
            });
    }
}

// --- Qwen3

// The audio tokens of n samples: n / 160 mel frames in windows of 100, 13
// tokens a full window and (L + 7) / 8 a partial one of L frames.
int qwenAudioTokens(int64_t samples)
{
    const int64_t frames = samples / kQwenHopSamples;
    const int64_t full = frames / kQwenWindowFrames;
    const int64_t rest = frames % kQwenWindowFrames;
    return static_cast<int>(full * 13 + (rest > 0 ? (rest + 7) / 8 : 0));
}

// The predictions of one transcription of n samples: the encoder per window
// of 100 frames, one prefill of the prompt, then one call per token to the
// budget or to the models' speech-like end (3 tokens per 10 prompt positions).
// The inputs have the values' kind (the models' speed depends on them): a
// window of the recogniser's own features, embedding-sized random rows and
// the rotary tables.
class BareQwen3 {
public:
    BareQwen3(const CompiledModel& encoder, const CompiledModel& decoder, const std::vector<float>& audio)
        : encoder_(encoder)
        , decoder_(decoder)
    {
        zerrant::WhisperMelSpectrogram whisperMel;
        const auto rows = whisperMel.compute(std::span<const float>(audio).first(kSampleRate));
        for (size_t m = 0; m < rows.size(); ++m)
            std::copy(rows[m].begin(), rows[m].begin() + kQwenWindowFrames, mel_.data<float>() + m * kQwenWindowFrames);
        std::mt19937 random(7);
        std::normal_distribution<float> values(0, 0.05F);
        rows_.resize(static_cast<size_t>(kQwenCache * kQwenHidden));
        for (auto& value : rows_)
            value = values(random);
    }

    // Returns the tokens generated.
    size_t transcription(int64_t samples, int maxNewTokens)
    {
        const int64_t frames = samples / kQwenHopSamples;
        const int64_t windows = (frames + kQwenWindowFrames - 1) / kQwenWindowFrames;
        for (int64_t w = 0; w < windows; ++w)
            if (!encoder_.prediction(DictionaryFeatureProvider{{"mel_input", mel_}}).multiArray("audio_features"))
                throw std::runtime_error("the Qwen3 encoder gave no audio_features");

        const int64_t n = kQwenPromptWithoutAudio + qwenAudioTokens(samples);
        const int budget = std::min(kQwenCache - static_cast<int>(n), maxNewTokens);
        if (budget < 1)
            throw std::runtime_error("prompt too long for the cache");
        // The models' end token wins at the step where 10 × step ≥ 3 × n.
        const int tokens = std::min(budget, static_cast<int>((3 * n + 9) / 10));
        const auto state = decoder_.makeState();
        MultiArray hidden({1, n, kQwenHidden}, MultiArrayDataType::float32);
        hidden.copyIn(std::span<const float>(rows_).first(static_cast<size_t>(n * kQwenHidden)));
        const auto [cosines, sines] = rope_.positions(0, n);
        MultiArray cos({1, n, kQwenHeadDim}, MultiArrayDataType::float32);
        cos.copyIn(cosines);
        MultiArray sin({1, n, kQwenHeadDim}, MultiArrayDataType::float32);
        sin.copyIn(sines);
        MultiArray mask({1, 1, n, n}, MultiArrayDataType::float32);
        auto* values = mask.data<float>();
        for (int64_t i = 0; i < n; ++i)
            for (int64_t j = 0; j < n; ++j)
                values[i * n + j] = j > i ? -1e9F : 0;
        predict(DictionaryFeatureProvider{
                    {"hidden_states", hidden}, {"position_cos", cos}, {"position_sin", sin}, {"attention_mask", mask}},
            *state);
        for (int step = 1; step < std::min(budget, tokens + 1); ++step) {
            stepHidden_.copyIn(std::span<const float>(rows_).subspan(static_cast<size_t>(step * kQwenHidden), kQwenHidden));
            const auto [stepCosines, stepSines] = rope_.positions(n + step - 1, 1);
            stepCos_.copyIn(stepCosines);
            stepSin_.copyIn(stepSines);
            MultiArray stepMask({1, 1, 1, n + step}, MultiArrayDataType::float32);
            stepMask.fill(0);
            predict(DictionaryFeatureProvider{{"hidden_states", stepHidden_}, {"position_cos", stepCos_},
                        {"position_sin", stepSin_}, {"attention_mask", stepMask}},
                *state);
        }
        return static_cast<size_t>(tokens);
    }

private:
    void predict(const DictionaryFeatureProvider& input, PredictionState& state)
    {
        const auto logits = decoder_.prediction(input, state).multiArray("logits");
        if (!logits)
            throw std::runtime_error("the Qwen3 decoder gave no logits");
        const float* scores = logits->data<float>();
        lastToken_ = static_cast<int>(std::max_element(scores, scores + logits->count()) - scores);
    }

    const CompiledModel& encoder_;
    const CompiledModel& decoder_;
    MultiArray mel_{{1, 128, kQwenWindowFrames}, MultiArrayDataType::float32};
    MultiArray stepHidden_{{1, 1, kQwenHidden}, MultiArrayDataType::float32};
    MultiArray stepCos_{{1, 1, kQwenHeadDim}, MultiArrayDataType::float32};
    MultiArray stepSin_{{1, 1, kQwenHeadDim}, MultiArrayDataType::float32};
    zerrant::Qwen3RoPE rope_;
    std::vector<float> rows_;
    int lastToken_ = 0;
};

// The buffer lengths of the streaming wrapper's passes for `total` samples
// fed in blocks, with its default configuration (a pass once 1 s is buffered
// and 2 s arrived since the last, over the latest 30 s), finish() included.
std::vector<int64_t> streamingPasses(int64_t total, const zerrant::Qwen3StreamingConfig& config)
{
    std::vector<int64_t> passes;
    const auto limit = static_cast<int64_t>(config.maxAudioSeconds * kSampleRate);
    int64_t buffered = 0;
    int64_t sinceLast = 0;
    for (int64_t fed = 0; fed < total; fed += kBlockSamples) {
        const int64_t block = std::min(kBlockSamples, total - fed);
        buffered += block;
        sinceLast += block;
        if (static_cast<double>(buffered) / kSampleRate < config.minAudioSeconds
            || static_cast<double>(sinceLast) / kSampleRate < config.chunkSeconds)
            continue;
        buffered = std::min(buffered, limit);
        passes.push_back(buffered);
        sinceLast = 0;
    }
    if (sinceLast > 0 && buffered >= static_cast<int64_t>(config.minAudioSeconds * kSampleRate))
        passes.push_back(buffered);
    return passes;
}

void runQwen3(const fs::path& root, const std::vector<float>& audio, const std::vector<float>& streamAudio,
    bool recogniser, bool streaming)
{
    const auto loadStart = Clock::now();
    auto models = std::make_shared<const zerrant::Qwen3AsrModels>(
        zerrant::Qwen3AsrModels::load(root / "qwen3", ComputeUnits::cpuOnly));
    std::printf("\nQwen3: loaded and checked in %.2f s; resident %.0f MB\n", bench::secondsSince(loadStart),
        vondrel::bench::statusBytes("VmRSS:") / 1048576.0);
    zerrant::Qwen3AsrManager manager;
    manager.setModels(models);
    BareQwen3 bare(models->audioEncoder, models->decoderStateful, audio);
    // The runtime optimises a graph again for each new input shape until it
    // settles on a general one (about 15 shapes), and each decoding step has a
    // longer mask: a whole piece first, then a short one.
    const auto warmStart = Clock::now();
    bare.transcription(kQwenPieceSamples, zerrant::Qwen3StreamingManager::maxNewTokens);
    bare.transcription(2 * kSampleRate, zerrant::Qwen3StreamingManager::maxNewTokens);
    std::printf("  first two bare transcriptions (30 s and 2 s, the graphs optimised): %.1f s\n", bench::secondsSince(warmStart));

    if (recogniser) {
        std::vector<int64_t> pieces;
        for (int64_t start = 0; start < static_cast<int64_t>(audio.size()); start += kQwenPieceSamples)
            pieces.push_back(std::min(kQwenPieceSamples, static_cast<int64_t>(audio.size()) - start));
        std::printf("Qwen3 recogniser: %zu pieces of up to 30 s, budget 512 (%d audio tokens and %d new tokens a full piece)\n",
            pieces.size(), qwenAudioTokens(kQwenPieceSamples),
            kQwenCache - kQwenPromptWithoutAudio - qwenAudioTokens(kQwenPieceSamples));
        compare(
            "Qwen3 recogniser", static_cast<double>(audio.size()) / kSampleRate,
            [&](Measured& run) {
                for (const auto samples : pieces)
                    run.tokens += bare.transcription(samples, zerrant::Qwen3StreamingManager::maxNewTokens);
            },
            [&](Measured& result) {
                size_t offset = 0;
                for (const auto samples : pieces) {
                    const std::span<const float> piece(audio.data() + offset, static_cast<size_t>(samples));
                    result.sample = textStart(
                        manager.transcribe(piece, std::nullopt, zerrant::Qwen3StreamingManager::maxNewTokens));
                    offset += static_cast<size_t>(samples);
                }
            });
    }

    if (streaming) {
        const auto config = zerrant::Qwen3StreamingConfig::defaultConfig();
        const auto passes = streamingPasses(static_cast<int64_t>(streamAudio.size()), config);
        std::printf("Qwen3 streaming wrapper: 0.5-s blocks, default configuration, %zu passes\n", passes.size());
        zerrant::Qwen3StreamingManager stream(
            [&manager](std::span<const float> samples, std::optional<zerrant::Qwen3AsrConfig::Language> language,
                int maxNewTokens) { return manager.transcribe(samples, language, maxNewTokens); },
            config);
        size_t results = 0;
        compare(
            "Qwen3 streaming wrapper", static_cast<double>(streamAudio.size()) / kSampleRate,
            [&](Measured& run) {
                for (const auto samples : passes)
                    run.tokens += bare.transcription(samples, zerrant::Qwen3StreamingManager::maxNewTokens);
            },
            [&](Measured& result) {
                for (size_t fed = 0; fed < streamAudio.size(); fed += kBlockSamples) {
                    const auto count = std::min<size_t>(kBlockSamples, streamAudio.size() - fed);
                    if (stream.addAudio(std::span<const float>(streamAudio.data() + fed, count)))
                        ++results;
                }
                result.sample = textStart(stream.finish().transcript);
            });
        std::printf("  %zu interim results and a final one\n", results);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
            "usage: OMP_WAIT_POLICY=PASSIVE %s <models directory> [--threads N] [--minutes M] [--stream-minutes M] "
            "[--tokens N] [--only cohere|qwen3|recogniser|stream]\n",
            argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each run takes minutes
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", 6, 1);
    const double minutes = options.real("--minutes", 10, 0.1);
    const double streamMinutes = options.real("--stream-minutes", 10, 0.1);
    const int tokens = options.integer("--tokens", 98, 0);
    const std::string only = options.text("--only");
    const fs::path root = argv[1];

    try {
        bench::useThreads(threads);
        std::printf("BLAS: %s\n", blas::libraryDescription().c_str());
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        const auto audio = generatedAudio(static_cast<int64_t>(minutes * 60 * kSampleRate));
        if (only.empty() || only == "cohere")
            runCohere(root, audio, tokens);
        if (only != "cohere") {
            const auto streamAudio = generatedAudio(static_cast<int64_t>(streamMinutes * 60 * kSampleRate));
            runQwen3(root, audio, streamAudio, only != "stream", only != "recogniser");
        }
        std::printf("\npeak resident %.0f MB; load average after: %s\n", vondrel::bench::statusBytes("VmHWM:") / 1048576.0,
            bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
