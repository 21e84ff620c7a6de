// The recogniser engine over the base-size models of make_recogniser_models.py:
// whole files of generated audio (60 s and 10 min) transcribed by
// quarlek::Quarlek, the engine behind the application's adapter, with a fixed
// number of decoded tokens per window (end of text and timestamps
// suppressed, no fallback, 30 s windows back to back). Prints the real-time
// factor, the share of the run spent outside model predictions (from the
// run's own timings), and the same windows run by a bare loop that only
// calls the three models: the floor for this runtime.
//
//   /usr/bin/python3 bench/Quarlek/make_recogniser_models.py /tmp/recogniser-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/Quarlek/quarlek_engine_benchmark /tmp/recogniser-models [tokens] [m/b]
//
// tokens: decoded per window (default 64); m/b: intra-op and BLAS threads
// (default 8/1).

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/DSP/Blas.h"
#include "Platform/ML/BlasThreads.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/ModelThreads.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "bench/Quarlek/RecogniserModels.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace bench::recogniser;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

// Speech-like audio: harmonics whose pitch wanders, under noise.
std::vector<float> speechLike(double seconds)
{
    std::vector<float> samples(size_t(seconds * 16000));
    std::mt19937 random(27);
    std::normal_distribution<float> noise(0, 0.02f);
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000;
        phase += 2 * M_PI * (160 + 40 * std::sin(2 * M_PI * 0.3 * t)) / 16000;
        samples[i] = float(0.2 * std::sin(phase) + 0.1 * std::sin(2 * phase)) + noise(random);
    }
    return samples;
}

// English, `steps` decoder predictions a window (the prompt's included), no
// timestamps, no end of text, no quality checks: every window decodes alike.
quarlek::DecodingOptions fixedWindows(int64_t steps, const quarlek::SpecialTokens& special)
{
    quarlek::DecodingOptions options{.language = "en",
        .temperatureFallbackCount = 0,
        .sampleLength = steps,
        .withoutTimestamps = true,
        .compressionRatioThreshold = std::nullopt,
        .logProbThreshold = std::nullopt,
        .firstTokenLogProbThreshold = std::nullopt,
        .noSpeechThreshold = std::nullopt};
    options.suppressTokens.resize(1501);
    std::iota(options.suppressTokens.begin(), options.suppressTokens.end(), special.timeTokenBegin);
    options.suppressTokens.push_back(special.endToken);
    return options;
}

// Windows of the models alone: one mel and one encoder prediction, then
// `steps` decoder predictions with the cache kept as the text decoder keeps it.
double bareLoop(const CompiledModel& mel, const CompiledModel& encoder, const CompiledModel& decoder,
    const std::vector<float>& audio, int64_t windows, int64_t steps)
{
    const auto start = Clock::now();
    for (int64_t w = 0; w < windows; ++w) {
        std::vector<float> window(size_t(windowSamples), 0.0f);
        const size_t from = size_t(w * windowSamples);
        std::copy(audio.begin() + long(std::min(from, audio.size())),
            audio.begin() + long(std::min(from + size_t(windowSamples), audio.size())), window.begin());
        const DictionaryFeatureProvider samples{{"audio", MultiArray::fromValues({windowSamples}, window)}};
        const MultiArray features = *mel.prediction(samples).multiArray("melspectrogram_features");
        const DictionaryFeatureProvider encoderInput{{"melspectrogram_features", features}};
        DecoderSteps decoding(decoder, *encoder.prediction(encoderInput).multiArray("encoder_output_embeds"));
        for (int64_t s = 0; s < steps; ++s)
            decoding.step(int32_t(50258 + s % 7));
    }
    return bench::secondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <models directory> [tokens per window] [intra-op/BLAS threads]\n", argv[0]);
        return 2;
    }
    const fs::path root = fs::absolute(argv[1]);
    const int64_t tokens = argc > 2 ? std::atoll(argv[2]) : 64;
    int modelThreads = 8, blasThreads = 1;
    if (argc > 3) {
        const std::string setting = argv[3];
        modelThreads = std::atoi(setting.c_str());
        const auto slash = setting.find('/');
        blasThreads = slash == std::string::npos ? 1 : std::atoi(setting.c_str() + slash + 1);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        platform::setModelThreadCount(modelThreads);
        platform::setBlasThreadSetting(blasThreads);
        const char* wait = std::getenv("OMP_WAIT_POLICY");
        std::printf("Threads: %d intra-op / %d BLAS; OMP_WAIT_POLICY=%s\n", platform::modelThreadCount(),
            platform::blas::threadCount(), wait ? wait : "(unset)");
        std::printf("Load average at start: %s\n", bench::loadAverage().c_str());

        // The engine's model folder: the three models and a generated
        // tokenizer with the real special-token layout beside them.
        platform::TemporaryFolder scratch("quarlek-engine-bench-");
        const fs::path folder = scratch / "model";
        fs::create_directories(folder);
        for (const char* stage : {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc", "TextDecoder.mlmodelc"})
            fs::create_directory_symlink(root / stage, folder / stage);
        platform::writeFileAtomically(folder / "tokenizer.json", quarlek::testsupport::whisperTestTokenizerJson());

        auto start = Clock::now();
        const auto engine = quarlek::Quarlek::create(
            quarlek::QuarlekConfig{.modelFolder = folder.string(), .verbose = false, .load = true, .download = false});
        std::printf("Engine set up and models loaded in %.2f s\n", bench::secondsSince(start));
        // Prompt: start of transcript, language, task, no timestamps; the
        // last prompt step gives the first token.
        const int64_t steps = 3 + tokens;
        const auto options = fixedWindows(steps, engine->tokenizer()->specialTokens());

        const CompiledModel mel = CompiledModel::load(root / "MelSpectrogram.mlmodelc");
        const CompiledModel encoder = CompiledModel::load(root / "AudioEncoder.mlmodelc");
        const CompiledModel decoder = CompiledModel::load(root / "TextDecoder.mlmodelc");

        // One untimed window each, so first-call optimisation is not counted.
        const auto warmUp = speechLike(30);
        platform::writeAudioFile(scratch / "warm.wav", platform::AudioBuffer::mono(16000, warmUp), {"pcm_f32le"});
        engine->transcribe((scratch / "warm.wav").string(), options);
        bareLoop(mel, encoder, decoder, warmUp, 1, steps);

        std::printf("\n%-8s %7s %8s %9s %7s %9s %9s %9s %7s\n", "audio", "windows", "tokens/w", "engine s", "RTF",
            "outside", "floor s", "floor RTF", "ratio");
        for (const double seconds : {60.0, 600.0}) {
            const auto audio = speechLike(seconds);
            const fs::path file = scratch / "speech.wav";
            platform::writeAudioFile(file, platform::AudioBuffer::mono(16000, audio), {"pcm_f32le"});
            start = Clock::now();
            const auto results = engine->transcribe(file.string(), options);
            const double engineSeconds = bench::secondsSince(start);
            const auto timings = results.at(0)->timings.get();
            int64_t decoded = 0;
            for (const auto& segment : results.at(0)->segments.get())
                decoded += int64_t(segment.tokens.size());
            const auto windows = int64_t(timings.totalDecodingWindows);
            const double predictions = timings.logmels + timings.encoding + timings.decodingPredictions;
            const double floor = bareLoop(mel, encoder, decoder, audio, windows, steps);
            std::printf("%-8s %7lld %8.1f %9.2f %7.4f %8.1f%% %9.2f %9.4f %7.3f\n", seconds < 100 ? "60 s" : "10 min",
                static_cast<long long>(windows), windows ? double(decoded) / double(windows) : 0.0, engineSeconds,
                engineSeconds / seconds, 100 * (engineSeconds - predictions) / engineSeconds, floor, floor / seconds,
                engineSeconds / floor);
        }
        std::printf("(outside: the engine's wall time less its timed mel, encoder and decoder predictions;\n"
                    " tokens/w: the segments' tokens a window, prompt and end included; ratio: engine / floor)\n");
        std::printf("Load average at end: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
