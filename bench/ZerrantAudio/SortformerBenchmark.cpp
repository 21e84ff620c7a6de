// Streams generated two-voice audio at 48 kHz in 4096-frame capture buffers
// through SortformerDiarizer, then diarizes the same audio as one whole
// recording, and prints the real-time factor of each and the share of the
// time spent outside model predictions (resampling, features, state update,
// timeline). That share is measured twice: as the pipeline's time with a
// stand-in model of the same inputs and outputs that computes next to
// nothing, and as the total minus the calls times the model's own time per
// call.
//
//     /usr/bin/python3 bench/ZerrantAudio/make_sortformer_model.py /tmp/sortformer
//     build/bench/ZerrantAudio/sortformer_benchmark /tmp/sortformer/Sortformer_v2.1.mlmodelc [minutes]

#include "ZerrantAudio/Diarizer/Streaming/SortformerDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"
#include "ZerrantAudio/Models/SortformerConfig.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zerrant;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
// Stored as a double so that sample counts divided by it keep their fractions; the same value is
// handed to the diarizer as the input rate.
constexpr double kRate = 48000;
// At 48 kHz one buffer holds 4096 / 48000 s, about 85 ms of audio.
constexpr size_t kBuffer = 4096;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Two voices taking turns of 2 to 6 s with short pauses: harmonic tones at
// 120 Hz and 210 Hz (eight harmonics falling off as 1/k), their level
// moving at a syllable rate of about 4 Hz, over a little noise.
std::vector<float> twoVoices(double seconds)
{
    // The vector starts out zeroed, and the pauses depend on that: the loop below skips over them
    // without writing.
    std::vector<float> samples(static_cast<size_t>(seconds * kRate));
    // A fixed seed repeats the same turns and noise on each run with the same standard library, so
    // timings from separate runs can be compared.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> turn(2.0, 6.0);
    std::uniform_real_distribution<float> noise(-0.003f, 0.003f);
    size_t at = 0;
    int voice = 0;
    while (at < samples.size()) {
        const double pitch = voice == 0 ? 120.0 : 210.0;
        // The loop condition keeps `at` below the size, so the subtraction can't wrap. The minimum
        // cuts the last turn off at the end of the audio; a full turn of 6 s would be 288000
        // samples.
        const auto length = std::min(samples.size() - at, static_cast<size_t>(turn(random) * kRate));
        for (size_t i = 0; i < length; ++i) {
            // Time restarts at zero with each turn, so each one begins with all its sines at zero
            // and never with a jump in level.
            const double t = static_cast<double>(i) / kRate;
            double value = 0;
            for (int k = 1; k <= 8; ++k)
                value += std::sin(2 * std::numbers::pi * pitch * k * t) / k;
            // Swings between 0.10 and 1.00, so a voice gets quieter between syllables but doesn't
            // fall silent within its turn.
            const double syllables = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 4.0 * t);
            // The eight harmonics can add up to at most 1 + 1/2 + ... + 1/8, about 2.72, which the
            // factor 0.12 brings down to 0.33. With the noise added the signal stays well inside
            // -1 to 1.
            samples[at + i] = static_cast<float>(0.12 * syllables * value);
        }
        // The pause is 14400 samples. This may carry `at` past the end, which just ends the loop.
        at += length + static_cast<size_t>(0.3 * kRate); // a pause of silence
        voice = 1 - voice;
    }
    // Noise goes over the pauses too, so they are quiet but not digital zero.
    for (float& sample : samples)
        sample += noise(random);
    return samples;
}

// The real model's inputs and outputs with next to no computation.
fs::path writeStandIn(const fs::path& folder)
{
    using platform::FeatureDescription;
    using platform::MultiArrayDataType;
    platform::testsupport::TinyModel model;
    // The slice takes every eighth of the 112 mel rows, giving 14, and repeats 128 features four
    // times to give 512. Joined after 188 cache rows and 40 fifo rows that makes the 242 rows of
    // the predictions. The length is divided by 8 rounding up: 112 gives 14, and 100 gives 13.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    embs = inputs["chunk"][:, 0:112:8, :].repeat(1, 1, 4)
    frames = torch.cat([inputs["spkcache"], inputs["fifo"], embs], 1)
    preds = torch.sigmoid(frames[:, :, 0:4] * 4.0)
    lengths = torch.floor_divide(inputs["chunk_lengths"] + 7, 8)
    return {"speaker_preds_out": preds, "chunk_pre_encoder_embs_out": embs, "chunk_pre_encoder_lengths_out": lengths}
)";
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    // Names, types and shapes here have to agree with the source above: a change to one of the
    // sizes there needs the same change here, such as 188 + 40 + 14 = 242 in the first output.
    model.description.inputs = {FeatureDescription::multiArray("chunk", f32, {1, 112, 128}),
        FeatureDescription::multiArray("chunk_lengths", i32, {1}),
        FeatureDescription::multiArray("spkcache", f32, {1, 188, 512}),
        FeatureDescription::multiArray("spkcache_lengths", i32, {1}),
        FeatureDescription::multiArray("fifo", f32, {1, 40, 512}), FeatureDescription::multiArray("fifo_lengths", i32, {1})};
    model.description.outputs = {FeatureDescription::multiArray("speaker_preds_out", f32, {1, 242, 4}),
        FeatureDescription::multiArray("chunk_pre_encoder_embs_out", f32, {1, 14, 512}),
        FeatureDescription::multiArray("chunk_pre_encoder_lengths_out", i32, {1})};
    return model.write(folder);
}

// Both timing functions fill this by position, so the order of the fields matters: seconds, then
// chunks, then frames.
struct Pass {
    double seconds = 0;
    int64_t chunks = 0;
    int64_t frames = 0;
};

Pass stream(SortformerDiarizer& diarizer, const std::vector<float>& audio)
{
    // The same diarizer serves the warm-up and both timed passes, so each pass first drops the
    // state of the one before, outside the measured time.
    diarizer.reset();
    const auto start = Clock::now();
    // The last buffer is usually short. Ten minutes are 28800000 samples: 7031 full buffers and
    // one of 1024.
    for (size_t at = 0; at < audio.size(); at += kBuffer)
        diarizer.process(std::span(audio).subspan(at, std::min(kBuffer, audio.size() - at)), kRate);
    // Finalizing belongs to the measured time, since work left over from the last buffers is part
    // of the cost of a stream.
    diarizer.finalizeSession();
    Pass pass{secondsSince(start), 0, diarizer.numFramesProcessed()};
    // The chunk count is derived from the frames, rounding up so that a partly filled last chunk
    // counts as one model call. With a chunkLen of 6, 13 frames would give (13 + 5) / 6 = 3.
    pass.chunks = (pass.frames + diarizer.config().chunkLen - 1) / diarizer.config().chunkLen;
    return pass;
}

Pass whole(SortformerDiarizer& diarizer, const std::vector<float>& audio)
{
    diarizer.reset();
    int64_t chunks = 0;
    const auto start = Clock::now();
    // The callback's third argument overwrites `chunks` each time, so the latest value stands once
    // the call returns; without any callback it would remain 0.
    diarizer.processComplete(audio, kRate, std::nullopt, true, [&](int64_t, int64_t, int64_t done) { chunks = done; });
    // Braced initializers are evaluated left to right, so the clock is read before the frame count
    // is fetched.
    return {secondsSince(start), chunks, diarizer.numFramesProcessed()};
}

// The model's own time per call on full inputs: the median of `calls`.
double secondsPerModelCall(SortformerModels& models, const SortformerConfig& config, int calls)
{
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    // The three arrays draw from one generator in turn, so they hold different values, yet the
    // same ones on each run.
    const auto values = [&](int64_t count) {
        std::vector<float> v(static_cast<size_t>(count));
        for (float& x : v)
            x = normal(random);
        return v;
    };
    const auto chunk = values(config.chunkMelFrames() * config.melFeatures);
    const auto spkcache = values(config.spkcacheLen * config.preEncoderDims);
    const auto fifo = values(config.fifoLen * config.preEncoderDims);
    std::vector<double> times;
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        // The lengths passed equal the full array sizes, so no part of the cache or fifo is
        // declared empty. Early chunks of a real pass may have less filled.
        models.runMainModel(chunk, config.chunkMelFrames(), spkcache, config.spkcacheLen, fifo, config.fifoLen);
        times.push_back(secondsSince(start));
    }
    std::sort(times.begin(), times.end());
    // Needs at least one call. With 5 calls this is index 2, the third smallest, so a single slow
    // call doesn't move the result.
    return times[times.size() / 2];
}

void report(const char* label, const Pass& pass, const Pass& standIn, double modelCall, double audioSeconds)
{
    const double byStandIn = standIn.seconds / pass.seconds;
    // For example, 1000 calls of 0.05 s in a pass of 52 s leave 1 - 50 / 52, or 3.8 %. The calls
    // were timed separately, so their product can exceed the pass; the result is then held at 0
    // instead of going negative.
    const double bySubtraction = std::max(0.0, 1.0 - static_cast<double>(pass.chunks) * modelCall / pass.seconds);
    std::printf("%s\n", label);
    std::printf("    wall time            %9.1f s for %.0f s of audio\n", pass.seconds, audioSeconds);
    std::printf("    real-time factor     %9.3f   (wall time / audio time)\n", pass.seconds / audioSeconds);
    std::printf("    model calls          %9lld   frames %lld\n", static_cast<long long>(pass.chunks),
        static_cast<long long>(pass.frames));
    std::printf("    stand-in model pass  %9.2f s   (%lld calls)\n", standIn.seconds,
        static_cast<long long>(standIn.chunks));
    std::printf("    outside predictions  %8.2f %%  (stand-in pass / real pass; target < 5 %%)\n", 100 * byStandIn);
    std::printf("                         %8.2f %%  (1 - calls x model time per call / real pass)\n",
        100 * bySubtraction);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MODEL_FOLDER.mlmodelc [MINUTES]\n", argv[0]);
        return 2;
    }
    const fs::path modelFolder = argv[1];
    const double minutes = argc > 2 ? std::atof(argv[2]) : 10.0;
    const double audioSeconds = minutes * 60;
    const auto config = SortformerConfig::defaultConfig();

    std::printf("Generating %.1f min of two-voice audio at 48 kHz...\n", minutes);
    const auto audio = twoVoices(audioSeconds);

    // The process id in the name keeps two benchmarks running at once from writing into the same
    // folder.
    const auto scratch = fs::temp_directory_path() / ("vondrel-sortformer-benchmark-" + std::to_string(::getpid()));
    SortformerDiarizer standIn(config);
    standIn.initialize(SortformerModels(config, platform::CompiledModel::load(writeStandIn(scratch / "StandIn.mlmodelc")), 0));
    // Kept as a named object because it is used twice: by the diarizer, and directly when the
    // model's own call is timed.
    SortformerModels models(config, platform::CompiledModel::load(modelFolder), 0);
    SortformerDiarizer diarizer(config);
    diarizer.initialize(models);

    // The runtime settles over its first calls; a few seconds of each first.
    const std::vector<float> warmUp(audio.begin(), audio.begin() + static_cast<ptrdiff_t>(std::min<size_t>(audio.size(), 5 * 48000)));
    // At most 5 s, or 240000 samples; the results are dropped. Both diarizers are warmed so that
    // neither timed pass bears the first-call cost alone.
    stream(standIn, warmUp);
    stream(diarizer, warmUp);

    // Timed once before and once after the passes and then averaged, so a machine that slows down
    // steadily during the run skews the subtraction less.
    const double modelBefore = secondsPerModelCall(models, config, 5);
    const Pass streamed = stream(diarizer, audio);
    const Pass streamedStandIn = stream(standIn, audio);
    const Pass recording = whole(diarizer, audio);
    const Pass recordingStandIn = whole(standIn, audio);
    const double modelAfter = secondsPerModelCall(models, config, 5);
    const double modelCall = (modelBefore + modelAfter) / 2;

    std::printf("model call on full inputs: %.1f ms (median of 5 before and 5 after: %.1f, %.1f)\n\n", modelCall * 1e3,
        modelBefore * 1e3, modelAfter * 1e3);
    report("Streamed in 4096-frame buffers at 48 kHz:", streamed, streamedStandIn, modelCall, audioSeconds);
    report("Whole recording (processComplete):", recording, recordingStandIn, modelCall, audioSeconds);
    fs::remove_all(scratch);
    return 0;
}
