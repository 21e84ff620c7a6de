// Converts one hour of generated 16 kHz audio into a disk-backed sample
// source and reads it in the offline diarizer's windows (10 s, every 2 s),
// printing the conversion time and how far anonymous resident memory rose.
// The goal: under 50 MB, whatever the recording's length.

#include "ZerrantAudio/Audio/AudioSourceFactory.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Files/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// RssAnon of /proc/self/status, in bytes.
long long anonymousResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stoll(line.substr(8)) * 1024;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const platform::TemporaryFolder folder("zerrant-bench-");
    const auto file = folder / "hour.wav";
    {
        platform::AudioFileWriter writer(file, platform::AudioFormat{16000, 1}, {"pcm_s16le", 0, ""});
        for (int minute = 0; minute < minutes; ++minute)
            writer.write(platform::testsupport::noise(60.0, 16000, 0.3f, static_cast<uint32_t>(minute + 1)));
        writer.finish();
    }

    const long long before = anonymousResident();
    long long peak = before;
    const auto started = std::chrono::steady_clock::now();
    auto [source, seconds] = zerrant::AudioSourceFactory().makeDiskBackedSource(file, 16000);
    peak = std::max(peak, anonymousResident());
    std::vector<float> window(160000);
    double checksum = 0;
    for (int64_t offset = 0; offset < source.sampleCount(); offset += 32000) {
        std::fill(window.begin(), window.end(), 0.0f);
        source.copySamples(window.data(), offset, static_cast<int64_t>(window.size()));
        checksum += window[0];
        peak = std::max(peak, anonymousResident());
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("audio: %d min, samples: %lld\n", minutes, static_cast<long long>(source.sampleCount()));
    std::printf("conversion: %.2f s, conversion and reading: %.2f s\n", seconds, total);
    std::printf("anonymous resident memory: %.1f MB before, %.1f MB at peak, rise %.1f MB (goal < 50 MB)\n",
        before / 1048576.0, peak / 1048576.0, (peak - before) / 1048576.0);
    std::printf("(checksum %g)\n", checksum);
    source.cleanup();
    return 0;
}
