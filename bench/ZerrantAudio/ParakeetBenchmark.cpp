// The v3 Parakeet models at real size (random weights, made by
// bench/ZerrantAudio/make_parakeet_models.py) loaded through the model
// runtime, its safety check included, and the predictions 15-s windows of
// generated audio need, made in a bare loop: the preprocessor and the encoder
// once per window, then the prediction network and the joint as greedy
// token-and-duration decoding calls them, driven by the joint's own answers,
// with the recurrent state written back through output backings. Prints per
// window the seconds, the real-time factor (processing seconds per audio
// second), the joint and prediction-network calls and their rates, the peak
// resident memory and the thread counts set; then the same windows through
// the transcriber, without and with a language hint: real-time factor, ratio
// to the bare loop and share of time outside predictions.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_parakeet_models.py /tmp/parakeet-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/parakeet_benchmark /tmp/parakeet-models [--threads N] [--windows N]
//
// Threads: N (default: the CPUs this process may use) for both the model
// runtime and BLAS. OMP_WAIT_POLICY=PASSIVE keeps idle OpenMP threads from
// spinning between the small decoding predictions; set it in the
// environment, as the runtime reads it when it starts.

#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"

#include "Platform/Concurrency/AvailableProcessors.h"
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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t kWindowSamples = 240000; // 15 s at 16 kHz
constexpr int64_t kSamplesPerFrame = 1280;
constexpr int64_t kHidden = 1024;
constexpr int64_t kProjection = 640;
constexpr int64_t kDecoderLayers = 2;
constexpr int kBlank = 8192;
// The decoder's default settings: durations per bin, tokens per frame and per
// window, blanks that end the end-of-audio flush.
constexpr int kDurationBins[] = {0, 1, 2, 3, 4};
constexpr int kMaxSymbolsPerStep = 10;
constexpr int kMaxTokensPerChunk = 150;
constexpr int kConsecutiveBlankLimit = 5;

struct ParakeetModels {
    CompiledModel preprocessor;
    CompiledModel encoder;
    CompiledModel decoder;
    CompiledModel joint;
};

CompiledModel load(const fs::path& folder, const char* name) { return bench::loadTimed(folder, name, 26); }

// A voice-like window: a gliding harmonic tone with noise, different per window.
MultiArray generatedWindow(int index)
{
    MultiArray audio({1, kWindowSamples}, MultiArrayDataType::float32);
    auto* samples = audio.data<float>();
    std::mt19937 random(static_cast<uint32_t>(index) + 1);
    std::normal_distribution<float> noise(0, 0.02F);
    double phase = 0;
    for (int64_t i = 0; i < kWindowSamples; ++i) {
        const double t = static_cast<double>(i) / 16000;
        phase += 2 * M_PI * (140 + 60 * std::sin(2 * M_PI * (0.3 + 0.05 * index) * t)) / 16000;
        samples[i] = static_cast<float>(0.3 * std::sin(phase) + 0.1 * std::sin(3 * phase)) + noise(random);
    }
    return audio;
}

// What one way of transcribing a window cost; the recogniser's run fills the
// same fields, so the two can be printed side by side and divided.
struct WindowFigures {
    double seconds = 0;
    double frontEndSeconds = 0; // preprocessor and encoder
    double decodingSeconds = 0;
    double jointSeconds = 0;
    double decoderSeconds = 0;
    int64_t jointCalls = 0;
    int64_t decoderCalls = 0;
    int64_t tokens = 0;
    int64_t frames = 0;

    WindowFigures& operator+=(const WindowFigures& other)
    {
        seconds += other.seconds;
        frontEndSeconds += other.frontEndSeconds;
        decodingSeconds += other.decodingSeconds;
        jointSeconds += other.jointSeconds;
        decoderSeconds += other.decoderSeconds;
        jointCalls += other.jointCalls;
        decoderCalls += other.decoderCalls;
        tokens += other.tokens;
        frames += other.frames;
        return *this;
    }
};

// The encoder's frames as [1, hidden, T] or [1, T, hidden], read through strides.
struct FrameSource {
    const float* data;
    int64_t count;
    int64_t frameStride;
    int64_t hiddenStride;

    explicit FrameSource(const MultiArray& encoder)
    {
        const auto& shape = encoder.shape();
        if (encoder.dataType() != MultiArrayDataType::float32 || shape.size() != 3 || shape[0] != 1)
            throw std::runtime_error("unexpected encoder output " + encoder.description());
        const bool hiddenFirst = shape[1] == kHidden;
        if (!hiddenFirst && shape[2] != kHidden)
            throw std::runtime_error("unexpected encoder output " + encoder.description());
        data = encoder.data<float>();
        count = hiddenFirst ? shape[2] : shape[1];
        frameStride = encoder.strides()[hiddenFirst ? 2 : 1];
        hiddenStride = encoder.strides()[hiddenFirst ? 1 : 2];
    }

    void copyFrame(int64_t frame, MultiArray& step) const
    {
        auto* destination = step.data<float>();
        const int64_t destinationStride = step.strides()[1];
        const float* source = data + frame * frameStride;
        for (int64_t i = 0; i < kHidden; ++i)
            destination[i * destinationStride] = source[i * hiddenStride];
    }
};

// The decoding loop's models and buffers, made once per window as the
// decoder makes them per call: the joint always sees the same two step
// arrays, and its three scalars and the LSTM state land in backings.
class BareDecoding {
public:
    BareDecoding(const ParakeetModels& models, WindowFigures& figures)
        : models_(models)
        , figures_(figures)
    {
        targetLength_.setValue(0, 1);
        decoderInput_ = DictionaryFeatureProvider{{"targets", targets_}, {"target_length", targetLength_},
            {"h_in", hidden_}, {"c_in", cell_}};
        decoderOptions_.outputBackings = {{"h_out", hidden_}, {"c_out", cell_}};
        jointInput_ = DictionaryFeatureProvider{{"encoder_step", encoderStep_}, {"decoder_step", decoderStep_}};
        jointOptions_.outputBackings = {{"token_id", tokenId_}, {"token_prob", tokenProb_}, {"duration", duration_}};
    }

    // Greedy decoding of frames [0, L) of a window that ends the stream.
    void decode(const MultiArray& encoder, int64_t usableFrames)
    {
        const FrameSource frames(encoder);
        const int64_t L = std::min(usableFrames, frames.count);
        if (L < 2)
            return;
        const int64_t lastFrame = L - 1;
        hidden_.fill(0);
        cell_.fill(0);
        predict(kBlank);

        int64_t t = 0;
        int64_t lastEmitFrame = -1;
        int symbolsAtFrame = 0;
        int processedTokens = 0;
        while (t < L) {
            auto decision = evaluate(frames, std::min(lastFrame, t));
            if (decision.token != kBlank && decision.duration == 0 && t == lastEmitFrame && symbolsAtFrame > 0)
                decision.duration = 1;
            int64_t newT = t + decision.skip();
            while (newT < L && decision.token == kBlank) {
                t = newT;
                decision = evaluate(frames, std::min(lastFrame, t));
                newT = t + decision.skip();
            }
            const int k = decision.token;
            if (newT >= L || k == kBlank) {
                t = newT;
                break;
            }
            if (++processedTokens > kMaxTokensPerChunk) {
                t = newT;
                break;
            }
            ++figures_.tokens;
            predict(k);
            if (t == lastEmitFrame) {
                if (++symbolsAtFrame < kMaxSymbolsPerStep) {
                    t = newT;
                    continue;
                }
            } else if (kMaxSymbolsPerStep > 1) {
                symbolsAtFrame = 1;
                lastEmitFrame = t;
                t = newT;
                continue;
            }
            t = std::min(lastFrame, newT + 1);
            symbolsAtFrame = 0;
            lastEmitFrame = -1;
        }

        // End-of-audio flush: the stop frame, the last and the one before, in turn.
        int64_t tf = t;
        int blanks = 0;
        for (int attempt = 0; attempt < kMaxSymbolsPerStep && blanks < kConsecutiveBlankLimit; ++attempt) {
            const int64_t candidates[] = {std::min(frames.count - 1, tf), std::min(frames.count - 1, lastFrame),
                std::min(frames.count - 1, std::max<int64_t>(L - 2, 0))};
            const auto decision = evaluate(frames, candidates[attempt % 3]);
            if (decision.token == kBlank) {
                ++blanks;
            } else {
                ++figures_.tokens;
                predict(decision.token);
                blanks = 0;
            }
            tf = std::min(L, tf + std::max(decision.duration, int64_t{1}));
        }
    }

private:
    struct Decision {
        int token;
        int64_t duration; // frames
        // A blank moves on at least one frame.
        int64_t skip() const { return token == kBlank && duration <= 1 ? 1 : duration; }
    };

    // One prediction-network step; its projection goes into the joint's decoder step.
    void predict(int token)
    {
        targets_.setValue(0, token);
        const auto start = Clock::now();
        const auto output = models_.decoder.prediction(decoderInput_, decoderOptions_);
        figures_.decoderSeconds += bench::secondsSince(start);
        ++figures_.decoderCalls;
        const auto projection = output.multiArray("decoder");
        if (!projection || projection->count() != kProjection || projection->dataType() != MultiArrayDataType::float32)
            throw std::runtime_error("unexpected decoder output");
        const auto& shape = projection->shape();
        const int64_t sourceStride = projection->strides()[shape.size() == 3 && shape[2] == kProjection ? 2 : 1];
        const float* source = projection->data<float>();
        auto* destination = decoderStep_.data<float>();
        const int64_t destinationStride = decoderStep_.strides()[1];
        for (int64_t i = 0; i < kProjection; ++i)
            destination[i * destinationStride] = source[i * sourceStride];
    }

    // One joint call at a frame: the token and its duration in frames.
    Decision evaluate(const FrameSource& frames, int64_t frame)
    {
        frames.copyFrame(frame, encoderStep_);
        const auto start = Clock::now();
        models_.joint.prediction(jointInput_, jointOptions_);
        figures_.jointSeconds += bench::secondsSince(start);
        ++figures_.jointCalls;
        const auto bin = static_cast<int>(duration_.value(0));
        if (bin < 0 || bin >= static_cast<int>(std::size(kDurationBins)))
            throw std::runtime_error("duration bin out of range: " + std::to_string(bin));
        return {static_cast<int>(tokenId_.value(0)), kDurationBins[bin]};
    }

    const ParakeetModels& models_;
    WindowFigures& figures_;
    MultiArray targets_{{1, 1}, MultiArrayDataType::int32};
    MultiArray targetLength_{{1}, MultiArrayDataType::int32};
    MultiArray hidden_{{kDecoderLayers, 1, kProjection}, MultiArrayDataType::float32};
    MultiArray cell_{{kDecoderLayers, 1, kProjection}, MultiArrayDataType::float32};
    MultiArray encoderStep_{{1, kHidden, 1}, MultiArrayDataType::float32};
    MultiArray decoderStep_{{1, kProjection, 1}, MultiArrayDataType::float32};
    MultiArray tokenId_{{1, 1, 1}, MultiArrayDataType::int32};
    MultiArray tokenProb_{{1, 1, 1}, MultiArrayDataType::float32};
    MultiArray duration_{{1, 1, 1}, MultiArrayDataType::int32};
    DictionaryFeatureProvider decoderInput_;
    DictionaryFeatureProvider jointInput_;
    PredictionOptions decoderOptions_;
    PredictionOptions jointOptions_;
};

// The encoder's inputs by name: the preprocessor's outputs first, its inputs
// when the outputs lack one.
DictionaryFeatureProvider encoderInput(const CompiledModel& encoder, const FeatureProvider& primary,
    const FeatureProvider& fallback)
{
    DictionaryFeatureProvider input;
    for (const auto& feature : encoder.modelDescription().inputs) {
        auto value = primary.featureValue(feature.name);
        if (!value)
            value = fallback.featureValue(feature.name);
        if (!value)
            throw std::runtime_error("encoder input " + feature.name + " is in neither provider");
        input.set(feature.name, *value);
    }
    return input;
}

// One 15-s window through the four models, as bare predictions.
WindowFigures bareWindow(const ParakeetModels& models, const MultiArray& audio, int64_t actualLength)
{
    WindowFigures figures;
    const auto start = Clock::now();
    MultiArray length({1}, MultiArrayDataType::int32);
    length.setValue(0, static_cast<double>(actualLength));
    const DictionaryFeatureProvider preprocessorInput{{"audio_signal", audio}, {"audio_length", length}};
    const auto features = models.preprocessor.prediction(preprocessorInput);
    const auto encoded = models.encoder.prediction(encoderInput(models.encoder, features, preprocessorInput));
    const auto encoder = encoded.multiArray("encoder");
    const auto encoderLength = encoded.multiArray("encoder_length");
    if (!encoder || !encoderLength)
        throw std::runtime_error("encoder outputs missing");
    figures.frontEndSeconds = bench::secondsSince(start);

    const auto decodingStart = Clock::now();
    const int64_t frames = std::min<int64_t>((actualLength + kSamplesPerFrame - 1) / kSamplesPerFrame,
        static_cast<int64_t>(encoderLength->value(0)));
    figures.frames = frames;
    BareDecoding decoding(models, figures);
    decoding.decode(*encoder, frames);
    figures.decodingSeconds = bench::secondsSince(decodingStart);
    figures.seconds = bench::secondsSince(start);
    return figures;
}

void report(const char* name, const WindowFigures& f, int windows)
{
    const double audioSeconds = windows * static_cast<double>(kWindowSamples) / 16000;
    std::printf("%s, %d windows of 15 s:\n", name, windows);
    std::printf("  seconds per window %.3f (preprocessor and encoder %.3f, decoding %.3f)\n", f.seconds / windows,
        f.frontEndSeconds / windows, f.decodingSeconds / windows);
    std::printf("  real-time factor %.4f (processing seconds per audio second; %.1f x real time)\n",
        f.seconds / audioSeconds, audioSeconds / f.seconds);
    std::printf("  per window: %.1f frames, %.1f tokens, %.1f joint and %.1f prediction-network calls\n",
        static_cast<double>(f.frames) / windows, static_cast<double>(f.tokens) / windows,
        static_cast<double>(f.jointCalls) / windows, static_cast<double>(f.decoderCalls) / windows);
    std::printf("  decoding loop: %.0f calls per second (joint %.0f per second alone, %.3f ms each; prediction "
                "network %.0f per second alone, %.3f ms each)\n",
        static_cast<double>(f.jointCalls + f.decoderCalls) / f.decodingSeconds,
        static_cast<double>(f.jointCalls) / f.jointSeconds, 1000 * f.jointSeconds / static_cast<double>(f.jointCalls),
        static_cast<double>(f.decoderCalls) / f.decoderSeconds,
        1000 * f.decoderSeconds / static_cast<double>(f.decoderCalls));
}

// The same windows through the transcriber, each with a fresh decoder state.
struct ManagerRun {
    double wall = 0;
    bench::PredictionSpans::Totals spans;
    size_t tokens = 0;
};

ManagerRun managerRun(zerrant::AsrManager& manager, const std::vector<std::vector<float>>& windows,
    std::optional<zerrant::Language> language)
{
    ManagerRun run;
    setPredictionObserver(&bench::PredictionSpans::record);
    bench::PredictionSpans::shared().take();
    const auto start = Clock::now();
    for (const auto& window : windows) {
        zerrant::TdtDecoderState state(manager.decoderLayerCount());
        const auto result = manager.transcribe(window, state, language);
        run.tokens += result.tokenTimings ? result.tokenTimings->size() : 0;
    }
    run.wall = bench::secondsSince(start);
    run.spans = bench::PredictionSpans::shared().takeTotals();
    setPredictionObserver(nullptr);
    return run;
}

void reportManager(const char* name, const ManagerRun& run, double bareSeconds, size_t barePredictions, int windows)
{
    const double audioSeconds = windows * static_cast<double>(kWindowSamples) / 16000;
    std::printf("%s, %d windows of 15 s:\n", name, windows);
    std::printf("  real-time factor %.4f (%.1f x real time), %.3f x the bare loop\n", run.wall / audioSeconds,
        audioSeconds / run.wall, run.wall / bareSeconds);
    std::printf("  outside predictions: %.1f%% of %.2f s (%zu predictions, %zu bare; %.0f per second, %.0f bare)\n",
        100 * (run.wall - run.spans.covered) / run.wall, run.wall, run.spans.count, barePredictions,
        static_cast<double>(run.spans.count) / run.wall, static_cast<double>(barePredictions) / bareSeconds);
    std::printf("  %.1f tokens per window\n", static_cast<double>(run.tokens) / windows);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <models directory> [--threads N] [--windows N]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // loading and each run take a while
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", platform::availableProcessors(), 1);
    const int windows = options.integer("--windows", 4, 1);
    fs::path folder = argv[1];
    if (!fs::exists(folder / "Encoder.mlmodelc"))
        folder /= "parakeet-tdt-0.6b-v3";

    try {
        bench::useThreads(threads);
        std::printf("BLAS: %s\n", blas::libraryDescription().c_str());
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        std::printf("Loading through the model runtime:\n");
        const ParakeetModels models{load(folder, "Preprocessor.mlmodelc"), load(folder, "Encoder.mlmodelc"),
            load(folder, "Decoder.mlmodelc"), load(folder, "JointDecisionv3.mlmodelc")};
        std::printf("  resident after loading %.0f MB (peak %.0f MB)\n", vondrel::bench::statusBytes("VmRSS:") / 1048576.0,
            vondrel::bench::statusBytes("VmHWM:") / 1048576.0);

        std::vector<MultiArray> audio;
        for (int w = 0; w < windows; ++w)
            audio.push_back(generatedWindow(w));
        bareWindow(models, generatedWindow(windows), kWindowSamples); // first calls optimise the graphs

        setPredictionObserver(&bench::PredictionSpans::record);
        bench::PredictionSpans::shared().take();
        WindowFigures bare;
        const auto start = Clock::now();
        const long peak = vondrel::bench::peakAbove([&] {
            for (const auto& window : audio)
                bare += bareWindow(models, window, kWindowSamples);
        });
        const double wall = bench::secondsSince(start);
        const auto spans = bench::PredictionSpans::shared().takeTotals();
        setPredictionObserver(nullptr);

        report("Bare loop", bare, windows);
        std::printf("  outside predictions: %.1f%% of %.2f s (%zu predictions)\n",
            100 * (wall - spans.covered) / wall, wall, spans.count);
        std::printf("  peak resident during the loop %.0f MB (%.0f MB above the loaded models)\n",
            vondrel::bench::statusBytes("VmHWM:") / 1048576.0, peak / 1048576.0);

        std::vector<std::vector<float>> samples;
        for (const auto& window : audio) {
            const auto* begin = window.data<float>();
            samples.emplace_back(begin, begin + kWindowSamples);
        }
        const zerrant::AsrModels set(models.encoder, models.preprocessor, models.decoder, models.joint, std::nullopt,
            models.encoder.configuration(), zerrant::readAsrVocabulary(folder / "parakeet_vocab.json", zerrant::AppLogger("Benchmark")),
            zerrant::AsrModelVersion::v3);
        const auto manager = zerrant::AsrManager::make(zerrant::ASRConfig::defaultConfig(), set);
        const auto plain = managerRun(*manager, samples, std::nullopt);
        reportManager("Through the transcriber", plain, wall, spans.count, windows);
        const auto hinted = managerRun(*manager, samples, zerrant::Language::english);
        reportManager("Through the transcriber with an English hint", hinted, wall, spans.count, windows);
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
