// Magpie synthesis on models of realistic size (make_magpie_models.py writes
// them with random weights): one and three sentences, each chunk a fixed 48
// frames (minFrames above maxSteps), without and with guidance (cfgScale 2),
// with the batched prefill and with the stepwise one. Prints the thread
// counts, the real-time factor (seconds of audio per second of compute), per
// frame the decoder prediction, the sampler and the nanocodec, the float16
// cache conversion a step costs at the runtime's boundary (a model that only
// takes and returns the 24 caches), and the share of
// time outside predictions and sampler against the time the run's own
// predictions cover.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_magpie_models.py /tmp/magpie-bench
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/zerrant_magpie_benchmark /tmp/magpie-bench [--threads N]

#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/TTS/Magpie/MagpieModelStore.h"
#include "ZerrantAudio/TTS/Magpie/MagpieResourceDownloader.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizer.h"

#include "Platform/DSP/Blas.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/Timing.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zerrant;

constexpr int kMaxThreads = 6;
constexpr int64_t kFrames = 48;

constexpr const char* kOneSentence = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG NEAR THE RIVER BANK TODAY.";
constexpr const char* kThreeSentences = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG NEAR THE RIVER BANK TODAY. "
                                        "A SECOND SENTENCE FOLLOWS WITH MORE WORDS SO THAT IT STANDS ON ITS OWN. "
                                        "THE LAST SENTENCE CLOSES THE PARAGRAPH AND ENDS THE WHOLE TEXT HERE.";

struct Run {
    const char* text;
    const char* label;
    float cfgScale;
};

// One prediction of the cache echo model (the decoder step's 24 float16
// caches in and out): what the runtime's conversion at its boundary costs a
// step, median of 5 after one untimed call.
double cacheConversionSeconds(const fs::path& echoFolder)
{
    const auto model = platform::CompiledModel::load(echoFolder);
    platform::DictionaryFeatureProvider inputs;
    for (int i = 0; i < 12; ++i)
        for (const char* kind : {"k", "v"})
            inputs.set(std::string("cache_") + kind + std::to_string(i),
                platform::MultiArray({1, 512, 12, 64}, platform::MultiArrayDataType::float16));
    return bench::timeCalls(5, [&] { model.prediction(inputs); }).median;
}

void runAll(const char* form, MagpieSynthesizer& synthesizer, double conversionPerStep)
{
    const Run runs[] = {{kOneSentence, "1 sentence", 1.0f}, {kOneSentence, "1 sentence", 2.0f},
        {kThreeSentences, "3 sentences", 1.0f}, {kThreeSentences, "3 sentences", 2.0f}};
    for (const auto& run : runs) {
        MagpieSynthesisOptions options;
        options.maxSteps = kFrames;
        options.minFrames = 1000;
        options.cfgScale = run.cfgScale;
        options.seed = 1;
        bench::PredictionSpans::shared().take();
        const auto start = bench::Clock::now();
        const auto result = synthesizer.synthesize(run.text, MagpieSpeaker::john, MagpieLanguage::english, options);
        const auto end = bench::Clock::now();
        const auto spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take(), start, end);
        const double wall = std::chrono::duration<double>(end - start).count();
        const auto& t = result.timings;
        const double frames = static_cast<double>(result.codeCount);
        const double outside = std::max(0.0, wall - spans.covered - t.samplerSeconds) / wall;
        const double floor = (spans.covered + t.samplerSeconds) / wall;
        const int branches = run.cfgScale == 1.0f ? 1 : 2;
        std::printf("%-8s %-11s cfg %.0f: %5.1f s audio in %6.2f s, RTF %.3f | per frame: decoder %6.1f ms, sampler %5.1f ms, "
                    "nanocodec %5.1f ms, cache conversion %5.1f ms | text encoder %.0f ms, prefill %.2f s | outside "
                    "predictions and sampler %.1f%% (predictions and sampler cover %.1f%%, %zu predictions)\n",
            form, run.label, run.cfgScale, result.durationSeconds(), wall, result.durationSeconds() / wall,
            t.decoderStepSeconds / frames * 1e3, t.samplerSeconds / frames * 1e3, t.nanocodecSeconds / frames * 1e3,
            conversionPerStep * branches * 1e3, t.textEncoderSeconds * 1e3, t.prefillSeconds, outside * 100, floor * 100,
            spans.count);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <cache root> [--threads N]\n", argv[0]);
        return 2;
    }
    try {
        const int threads = std::min(kMaxThreads, bench::Options(argc, argv, 2).integer("--threads", 4, 1));
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
        bench::useThreads(threads);

        const fs::path models = fs::path(argv[1]) / "zerrantaudio" / "Models";
        // The stepwise form: the same repository without its prefill model,
        // whose fetch fails at once on a closed loopback port.
        const fs::path stepwiseBase = fs::path(argv[1]) / "stepwise";
        fs::create_directories(stepwiseBase / "magpie-tts");
        for (const auto& entry : fs::directory_iterator(models / "magpie-tts"))
            if (entry.path().filename() != "decoder_prefill.mlmodelc" && !fs::exists(stepwiseBase / "magpie-tts" / entry.path().filename()))
                fs::create_directory_symlink(entry.path(), stepwiseBase / "magpie-tts" / entry.path().filename());
        ModelRegistry::setBaseURL("http://127.0.0.1:9");

        const auto conversion = cacheConversionSeconds(fs::path(argv[1]) / "cache_echo.mlmodelc");
        platform::setPredictionObserver(&bench::PredictionSpans::record);
        for (const auto& [form, base] : {std::pair{"batched", models}, std::pair{"stepwise", stepwiseBase}}) {
            auto store = std::make_shared<MagpieModelStore>(base, platform::ComputeUnits::cpuOnly,
                std::set<MagpieLanguage>{MagpieLanguage::english}, MagpieNanocodecPrecision::fp32);
            store->load();
            auto tokenizer = std::make_shared<MagpieTokenizer>(
                MagpieResourceDownloader::tokenizerDirectory(store->repository()), store->constants()->textEosId);
            MagpieSynthesizer synthesizer(store, tokenizer);
            synthesizer.warmup();
            runAll(form, synthesizer, conversion);
        }
        platform::setPredictionObserver(nullptr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
