// Where the time goes when a long recording becomes 16 kHz samples on disk,
// on a generated 48 kHz mono float WAV like the processing benchmark's:
// reading the file alone, reading and resampling, and the whole conversion
// into a sample file, first through one converter over the whole file, then
// in the 600-s pieces every stage loads a file in, one at a time and side by
// side on the worker team. Prints the seconds of each (fastest of three), the
// resident memory the pieces add at most, and whether side by side they
// give the same samples as one at a time.
//
//   audio_conversion_benchmark [minutes] [threads]   (60 minutes, 8 threads)

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Audio/AudioPieces.h"
#include "Platform/Audio/DiskBackedAudioSampleSource.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Files/TemporaryFolder.h"

#include "bench/Support/PeakMemory.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

using namespace platform;
namespace signals = platform::testsupport;

namespace {

constexpr int64_t kBlock = 16384;
const AudioFormat kTarget{16000, 1};

// The fastest of three timed runs after an untimed one.
double fastest(const std::function<void()>& run)
{
    return ::bench::timeCalls(3, run).fastest;
}

// A voice of slowly changing pitch over a little noise, a minute at a time.
void writeRecording(const std::filesystem::path& path, int minutes)
{
    AudioFileWriter writer(path, {48000, 1}, {"pcm_f32le"});
    for (int minute = 0; minute < minutes; ++minute) {
        AudioBuffer block = signals::tone(120 + 7 * (minute % 11), 60, 48000, 0.3f);
        const AudioBuffer hiss = signals::noise(60, 48000, 0.02f, static_cast<uint32_t>(minute + 1));
        for (size_t i = 0; i < block.channel(0).size(); ++i)
            block.channel(0)[i] += hiss.channel(0)[i];
        writer.write(block);
    }
    writer.finish();
}

// The whole file through one converter, block by block: reading alone, with
// the resampler, and with the sample file written too.
void oneConverter(const std::filesystem::path& path)
{
    const double reading = fastest([&] {
        AudioFile file(path);
        while (!file.read(kBlock).empty()) {
        }
    });
    const double resampling = fastest([&] {
        AudioFile file(path);
        AudioFormatConverter converter(file.format(), kTarget);
        for (AudioBuffer block = file.read(kBlock); !block.empty(); block = file.read(kBlock))
            converter.convert(block);
        converter.finish();
    });
    const double writing = fastest([&] {
        AudioFile file(path);
        AudioFormatConverter converter(file.format(), kTarget);
        SampleFileWriter samples("vondrel-conversion-bench-");
        for (AudioBuffer block = file.read(kBlock); !block.empty(); block = file.read(kBlock))
            samples.append(converter.convert(block).channel(0));
        samples.append(converter.finish().channel(0));
        samples.finish().cleanup();
    });
    std::printf("One converter over the whole file (blocks of %lld frames):\n", static_cast<long long>(kBlock));
    std::printf("  reading alone            %6.3f s\n", reading);
    std::printf("  reading and resampling   %6.3f s (the resampler %.3f s)\n", resampling, resampling - reading);
    std::printf("  and the sample file      %6.3f s (writing %.3f s)\n", writing, writing - resampling);
}

// The pieces into a sample file on `threads` threads: its samples, and the
// best seconds with the most resident memory they added.
std::vector<float> inPieces(const std::filesystem::path& path, int threads, double& seconds, long& rise)
{
    std::optional<DiskBackedAudioSampleSource> last;
    rise = 0;
    seconds = fastest([&] {
        if (last)
            last->cleanup();
        rise = std::max(rise, vondrel::bench::peakAbove([&] {
            AudioFile file(path);
            const PieceConversion how{file.format(), kTarget, kBlock, {}, false};
            const auto pieces = AudioPieces::cut(file.frameCount(), 0, std::nullopt, how);
            SampleFileWriter writer("vondrel-conversion-bench-");
            AudioPieces::convert(file, pieces, how, threads,
                [&](int64_t offset, std::span<const float> block) { writer.write(offset, block); });
            last.emplace(writer.finish());
        }));
    });
    std::vector<float> samples(static_cast<size_t>(last->sampleCount()));
    last->copySamples(samples.data(), 0, last->sampleCount());
    last->cleanup();
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    const TemporaryFolder folder("vondrel-conversion-bench-");
    const auto path = folder / "meeting.wav";
    const auto start = ::bench::Clock::now();
    writeRecording(path, minutes);
    std::printf("Generated %d min of 48 kHz mono float WAV (%.0f MB) in %.1f s\n", minutes,
        static_cast<double>(std::filesystem::file_size(path)) / 1e6, ::bench::secondsSince(start));

    oneConverter(path);

    double alone = 0, together = 0;
    long aloneRise = 0, togetherRise = 0;
    const auto one = inPieces(path, 1, alone, aloneRise);
    const auto side = inPieces(path, threads, together, togetherRise);
    const auto pieces = (minutes * 60 + 599) / 600;
    std::printf("In %d pieces of 600 s into a sample file:\n", pieces);
    std::printf("  one at a time            %6.3f s (resident memory +%.1f MB)\n", alone, aloneRise / 1048576.0);
    std::printf("  side by side, %2d threads %6.3f s (resident memory +%.1f MB): %.2f x faster\n", threads, together,
        togetherRise / 1048576.0, alone / together);
    std::printf("  the same samples: %s (%zu)\n", one == side ? "yes" : "NO", side.size());
    return one == side ? 0 : 1;
}
