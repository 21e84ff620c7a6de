// The StyleTTS2 voice's eight stages at about their real size
// (make_styletts_models.py writes them with random weights) through
// StyleTTS2Synthesizer, for a 50-id and a 200-id text (bucket 256) with one
// reference spectrogram computed beforehand. Prints the thread counts, the
// real-time factor (seconds of audio per second of compute), the time of the
// reference spectrogram of 10 s of audio (decoding a WAV included, and the
// spectrogram alone), and the share of time outside predictions (the mel,
// the alignment products, conversions) against the time the run's own
// predictions cover.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_styletts_models.py /tmp/styletts-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/styletts2_benchmark /tmp/styletts-models [--threads N] [--rounds N]

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2MelExtractor.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Synthesizer.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/Timing.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

// Caps only the default: with 8 CPUs available it is 6, with 4 it is 4. An explicit --threads
// value isn't passed through this limit.
constexpr int kMaxThreads = 6;

// Makes a wavering tone at 24 kHz, `count` / 24000 seconds long, with a little noise. The seed is
// fixed, so equal counts give equal samples.
std::vector<float> referenceSignal(size_t count)
{
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / 24000.0f;
        samples[i] = 0.3f * std::sin(6.2831853f * (140.0f + 30.0f * std::sin(3.0f * t)) * t) + noise(random);
    }
    return samples;
}

// The list starts with id 0 and is filled up with ids from 1 to 176, so 50 means the zero and 49
// random symbols. The count is also the seed, which gives each length its own repeatable text. A
// count below 1 still returns the single zero.
std::vector<int32_t> textIds(int count)
{
    std::mt19937 random(static_cast<unsigned>(count));
    std::uniform_int_distribution<int32_t> symbol(1, 176);
    std::vector<int32_t> ids{0};
    while (static_cast<int>(ids.size()) < count)
        ids.push_back(symbol(random));
    return ids;
}

// Relies on main having installed the prediction observer; without it no spans are recorded and
// all the time would count as outside predictions.
void timeText(const zerrant::StyleTTS2Synthesizer& synthesizer, const zerrant::StyleTTS2MelExtractor::Spectrogram& mel, int count,
    int rounds)
{
    const auto ids = textIds(count);
    synthesizer.synthesize(ids, mel.values, mel.frames, 1, 0.3f, 0.7f); // first run: graphs optimised, bucket loaded
    // Takes out the spans that the untimed first run recorded, so they don't pile up with those of
    // the timed rounds.
    bench::PredictionSpans::shared().take();
    size_t samples = 0;
    const auto start = bench::Clock::now();
    // The fourth argument differs from round to round (1, 2 and so on), while ids and spectrogram
    // stay the same. `samples` keeps the length of the last round only, so the audio length
    // printed is that round's, not a mean.
    for (int r = 0; r < rounds; ++r)
        samples = synthesizer.synthesize(ids, mel.values, mel.frames, static_cast<uint64_t>(r + 1), 0.3f, 0.7f).size();
    const auto end = bench::Clock::now();
    // The bounds are the very instants that give the wall time, so covered time and wall time
    // describe the same interval.
    const auto spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take(), start, end);
    const double wall = std::chrono::duration<double>(end - start).count() / rounds;
    const double covered = spans.covered / rounds;
    const double audio = static_cast<double>(samples) / 24000.0;
    // The prediction count per round is a whole-number division. The share is what the spans leave
    // over: 2.0 s of wall time with 1.9 s covered gives 5 %.
    std::printf("%3d ids: %6.2f s of audio in %6.2f s, real-time factor %5.2f; predictions %6.2f s (%zu), outside predictions %.2f%%\n",
        count, audio, wall, audio / wall, covered, spans.count / static_cast<size_t>(rounds), (wall - covered) / wall * 100);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <models folder> [--threads N] [--rounds N]\n", argv[0]);
        return 2;
    }
    // Line buffering makes each result appear as soon as its line ends, also when the output goes
    // to a file or pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Parsing starts at argument 2, since argument 1 is the models folder.
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", std::min(kMaxThreads, platform::availableProcessors()), 1);
    const int rounds = options.integer("--rounds", 2, 1);
    // An exception from loading, decoding or synthesis ends here with exit code 1, distinct from 2
    // for wrong usage.
    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        auto store = std::make_shared<zerrant::StyleTTS2ModelStore>(std::filesystem::path(argv[1]), platform::ComputeUnits::cpuOnly);
        auto start = bench::Clock::now();
        // Loaded ahead of the synthesizer's first use and timed apart, so loading doesn't enter
        // the figures per text.
        store->load();
        std::printf("eight default models loaded (safety check included) in %.2f s\n", bench::secondsSince(start));
        const zerrant::StyleTTS2Synthesizer synthesizer(store);

        const auto extractor = zerrant::StyleTTS2MelExtractor::standard();
        // 240000 samples at 24 kHz are the 10 s named in the printed line.
        const auto signal = referenceSignal(240000);
        // Has to outlive the decoding below, because the WAV file is read back from this folder.
        platform::TemporaryFolder scratch;
        const auto wav = scratch.path() / "reference.wav";
        const auto bytes = zerrant::AudioWAV::data(signal, 24000);
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file, so the decoder below sees all of it.
        std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // An untimed run first, so that one-time costs of the extractor don't fall on the first
        // measurement.
        extractor.extract(signal);
        start = bench::Clock::now();
        const auto decoded = zerrant::AudioConverter::withSampleRate(24000).resampleAudioFile(wav);
        // This spectrogram, from the decoded file, is the one both texts are synthesized with.
        const auto mel = extractor.extract(decoded);
        const double withDecoding = bench::secondsSince(start);
        // The clock restarts here; the second figure is read inside the printf, directly after
        // this extraction returns.
        start = bench::Clock::now();
        extractor.extract(signal);
        std::printf("reference spectrogram of 10 s (%lld frames): %.1f ms with WAV decoding, %.1f ms the spectrogram alone\n",
            static_cast<long long>(mel.frames), withDecoding * 1e3, bench::secondsSince(start) * 1e3);

        // Installed only now, so the spans belong to synthesis alone, and removed once both texts
        // are done.
        platform::setPredictionObserver(&bench::PredictionSpans::record);
        timeText(synthesizer, mel, 50, rounds);
        timeText(synthesizer, mel, 200, rounds);
        platform::setPredictionObserver(nullptr);
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
