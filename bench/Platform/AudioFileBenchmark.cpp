// Reads a 10-minute 44.1 kHz stereo MP3 (made here first) to 16 kHz mono
// and prints the real-time factor: seconds of audio per second of work.
//
//   audio_file_benchmark [minutes]

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Files/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace platform;
namespace signals = platform::testsupport;

namespace {

// Uses the steady clock, so a change of the system's wall time during a run can't distort a
// figure.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ten-second blocks of two voices of changing pitch over a little noise,
// different in left and right, so the encoder has real work.
void writeMeeting(const std::filesystem::path& path, int minutes)
{
    constexpr double rate = 44100;
    AudioFileWriter writer(path, {rate, 2}, {"libmp3lame", 128000});
    // Six ten-second blocks make a minute, so the default 10 minutes are 60 blocks. Only one block
    // is held in memory at a time.
    for (int block = 0; block < minutes * 6; ++block) {
        // The left pitch repeats after 7 blocks and the right after 5, so the same pair returns
        // only after 35 blocks. Block 8 gets 200 on the left and 305 on the right.
        const auto left = signals::tone(180 + 20 * (block % 7), 10, rate, 0.3f);
        const auto right = signals::tone(260 + 15 * (block % 5), 10, rate, 0.25f);
        AudioBuffer stereo = signals::stereo(left, right);
        // The block number seeds the noise: it differs from block to block but is the same in
        // every run of the benchmark.
        const AudioBuffer hiss = signals::noise(10, rate, 0.05f, static_cast<uint32_t>(block + 1), 2);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < stereo.channel(c).size(); ++i)
                stereo.channel(c)[i] += hiss.channel(c)[i];
        writer.write(stereo);
    }
    // The file has to be finished here, because main reads its size and decodes it straight
    // afterwards.
    writer.finish();
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, which max raises to one minute.
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const platform::TemporaryFolder folder("vondrel-audio-bench-");
    const auto path = folder / "meeting.mp3";

    auto start = std::chrono::steady_clock::now();
    writeMeeting(path, minutes);
    std::printf("made a %d-minute 44.1 kHz stereo MP3 (%.1f MB) in %.1f s\n", minutes,
        static_cast<double>(std::filesystem::file_size(path)) / 1e6, secondsSince(start));

    const double audioSeconds = minutes * 60.0;
    std::vector<double> runs;
    int64_t frames = 0;
    // Each run opens and decodes the whole file again. No untimed run comes first, so a slow first
    // read counts among the five.
    for (int run = 0; run < 5; ++run) {
        start = std::chrono::steady_clock::now();
        const AudioBuffer speech = readAudioFile(path, AudioFormat::speech());
        runs.push_back(secondsSince(start));
        frames = speech.frameCount();
    }
    std::sort(runs.begin(), runs.end());
    std::printf("read to 16 kHz mono: %lld frames (%.3f s of audio)\n", static_cast<long long>(frames),
        static_cast<double>(frames) / 16000);
    // With five sorted runs, index 2 is the true median and the front is the fastest.
    std::printf("  median %.3f s, best %.3f s over %zu runs\n", runs[runs.size() / 2], runs.front(), runs.size());
    // A 10-minute file is 600 s of audio, so a run of 2 s prints 300x.
    std::printf("  real-time factor: %.0fx (median), %.0fx (best)\n", audioSeconds / runs[runs.size() / 2],
        audioSeconds / runs.front());

    // The clock restarts before the file is opened, so the printed time covers opening as well as
    // counting.
    start = std::chrono::steady_clock::now();
    AudioFile file(path);
    const int64_t count = file.frameCount();
    std::printf("exact frame count by decoding: %lld frames in %.3f s\n", static_cast<long long>(count),
        secondsSince(start));

    return 0;
}
