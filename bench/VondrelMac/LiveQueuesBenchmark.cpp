// The live queues of a recording on a machine whose models run at half
// real-time speed: an hour of 0.1 s capture buffers at 48 kHz goes to the
// live transcriber (a fake engine taking twice a window's length per window)
// and to the live speaker detection (a fake model taking twice a buffer's
// length per buffer). Time runs `speedup` times faster than real time, the
// models' delays with it. Prints the resident memory every ten recorded
// minutes, the windows transcribed and buffers processed, and how long the
// stop waited, in recorded seconds.
//
//   live_queues_benchmark [speedup]      (default: 120, half a minute of wall time)

#include "Platform/Files/TemporaryFolder.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "VondrelMac/Pipeline/LiveTranscriber.h"

#include "../Support/PeakMemory.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

using namespace vondrel;
using vondrel::bench::statusBytes;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRate = 48000;
constexpr double kBufferSeconds = 0.1;
constexpr double kWindowSeconds = LiveTranscriber::defaultChunkInterval;
constexpr double kRecordedSeconds = 3600;

std::chrono::duration<double> scaled(double recordedSeconds, double speedup)
{
    return std::chrono::duration<double>(recordedSeconds / speedup);
}

// Half real-time speed: a window takes twice its length.
class SlowEngine : public TranscriptionEngine {
public:
    explicit SlowEngine(double speedup)
        : speedup_(speedup)
    {
    }
    void loadModel(const std::string&) override { }
    std::vector<TranscribedSegment> transcribe(const std::filesystem::path&, const std::optional<std::string>&,
        const std::optional<std::string>&) override
    {
        std::this_thread::sleep_for(scaled(2 * kWindowSeconds, speedup_));
        ++windows;
        return {{0, 1, "words", 0.9}};
    }
    void startStreaming(const std::optional<std::string>&) override { throw std::logic_error("not live"); }
    void feed(std::span<const float>, double) override { throw std::logic_error("not live"); }
    std::vector<TranscribedSegment> endStreaming() override { throw std::logic_error("not live"); }

    std::atomic<int> windows{0};

private:
    double speedup_;
};

// Half real-time speed: a buffer takes twice its length.
class SlowDiarizer : public StreamingDiarizer {
public:
    explicit SlowDiarizer(double speedup)
        : speedup_(speedup)
    {
    }
    ~SlowDiarizer() override { endLiveWork(); }
    std::optional<int64_t> process(std::span<const float> samples, double sampleRate) override
    {
        std::this_thread::sleep_for(scaled(2 * static_cast<double>(samples.size()) / sampleRate, speedup_));
        ++buffers;
        return 0;
    }
    std::atomic<int> buffers{0};

private:
    double speedup_;
};

} // namespace

int main(int argc, char** argv)
{
    const double speedup = argc > 1 ? std::atof(argv[1]) : 120;
    if (!(speedup > 0)) {
        std::fprintf(stderr, "usage: live_queues_benchmark [speedup]\n");
        return 2;
    }
    platform::TemporaryFolder folder;
    auto engine = std::make_shared<SlowEngine>(speedup);
    SlowDiarizer diarizer(speedup);
    std::atomic<int> reported{0};
    LiveTranscriber transcriber(engine, kRate, kWindowSeconds, std::nullopt,
        [&](std::vector<TranscribedSegment>) { ++reported; }, LiveTranscriber::Options{folder.path()});

    const auto bufferFrames = static_cast<size_t>(kRate * kBufferSeconds);
    const int buffers = static_cast<int>(kRecordedSeconds / kBufferSeconds);
    const int buffersPerReport = static_cast<int>(600 / kBufferSeconds);
    std::printf("An hour at %.0fx, models at half real-time speed\n", speedup);
    std::printf("%10s %12s %10s %12s\n", "recorded", "resident MB", "windows", "speaker buf");
    const long startBytes = statusBytes("VmRSS:");
    const auto start = Clock::now();
    for (int i = 1; i <= buffers; ++i) {
        transcriber.append(std::vector<float>(bufferFrames, 0.1F));
        diarizer.submit(std::vector<float>(bufferFrames, 0.1F), kRate, nullptr);
        // Buffers arrive at the capture's pace, whatever the models do.
        std::this_thread::sleep_until(start
            + std::chrono::duration_cast<Clock::duration>(scaled(i * kBufferSeconds, speedup)));
        if (i % buffersPerReport == 0)
            std::printf("%8.0f s %12.1f %10d %12d\n", i * kBufferSeconds, statusBytes("VmRSS:") / 1048576.0,
                engine->windows.load(), diarizer.buffers.load());
    }
    const auto stopping = Clock::now();
    transcriber.finish();
    const double stopWait = std::chrono::duration<double>(Clock::now() - stopping).count() * speedup;
    std::printf("resident growth over the hour: %.1f MB\n", (statusBytes("VmRSS:") - startBytes) / 1048576.0);
    std::printf("windows transcribed: %d of %d (%d reported)\n", engine->windows.load(),
        static_cast<int>(kRecordedSeconds / kWindowSeconds), reported.load());
    std::printf("speaker buffers processed: %d of %d\n", diarizer.buffers.load(), buffers);
    std::printf("stop waited %.1f recorded s (one window takes %.1f s)\n", stopWait, 2 * kWindowSeconds);
    return 0;
}
