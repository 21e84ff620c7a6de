#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"
#include "Platform/ML/Diarizer/SegmentationCheckpoint.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"

#include "MLTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace platform;
using testsupport::DiarizerCheckpointFiles;

namespace {

constexpr int64_t kSamples = 160000, kFrames = 589, kClasses = 7;

// The generated signals, and noise bursts of half a second between silences
// (norms over a window of digital silence and loud frames).
std::vector<std::pair<std::string, std::vector<float>>> signals()
{
    std::vector<std::pair<std::string, std::vector<float>>> all;
    for (const auto& name : DiarizerCheckpointFiles::signalNames())
        all.emplace_back(name, DiarizerCheckpointFiles::audio(name));
    std::vector<float> gated(kSamples, 0.0f);
    std::mt19937 random(89);
    std::normal_distribution<float> normal(0.0f, 0.2f);
    for (int64_t i = 0; i < kSamples; ++i)
        if (i / 8000 % 2 == 1)
            gated[static_cast<size_t>(i)] = normal(random);
    all.emplace_back("gated", std::move(gated));
    return all;
}

std::vector<float> segments(const CompiledModel& model, const std::vector<float>& audio)
{
    const auto windows = static_cast<int64_t>(audio.size()) / kSamples;
    const auto input = MultiArray::fromValues({windows, 1, kSamples}, std::span<const float>(audio));
    return model.prediction(DictionaryFeatureProvider{{"audio", input}}).multiArray("segments")->toVector<float>();
}

std::vector<float> joined(const std::vector<std::pair<std::string, std::vector<float>>>& all)
{
    std::vector<float> audio;
    for (const auto& [name, samples] : all)
        audio.insert(audio.end(), samples.begin(), samples.end());
    return audio;
}

int64_t argmax(const float* row) { return std::max_element(row, row + kClasses) - row; }

} // namespace

// On random weights every frame of a window gets the same class and the
// scores hardly move along it, so a fault in the front end would hide below
// the tolerance; the built weights make the classes follow the audio, so
// there the comparison sees what the front end makes of it.
TEST(SegmentationNetwork, GivesTheLibraryOperatorsLogProbabilitiesAndTheirPowersetClassOnEveryFrame)
{
    struct Case {
        const char* name;
        std::filesystem::path file;
        bool classesFollowTheAudio;
    };
    const Case cases[] = {
        {"random weights", DiarizerCheckpoint::Files::inRepository(DiarizerCheckpointFiles::repository()).segmentation, false},
        {"weights that follow the audio", DiarizerCheckpointFiles::steeredSegmentation(), true},
    };
    const auto all = signals();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto own = SegmentationCheckpoint::load(c.file);
        const auto library = SegmentationCheckpoint::load(c.file, SegmentationCheckpoint::Computation::libraryOperators);
        const auto ours = segments(own, joined(all));
        const auto theirs = segments(library, joined(all));
        ASSERT_EQ(ours.size(), all.size() * kFrames * kClasses);
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t s = 0; s < all.size(); ++s) {
            SCOPED_TRACE(all[s].first);
            const size_t offset = s * kFrames * kClasses;
            double difference = 0, scale = 1, smallestGap = INFINITY;
            int64_t frameChanged = -1, classChanges = 0;
            for (int64_t f = 0; f < kFrames; ++f) {
                const float* a = ours.data() + offset + f * kClasses;
                const float* b = theirs.data() + offset + f * kClasses;
                for (int64_t c = 0; c < kClasses; ++c) {
                    difference = std::max(difference, std::abs(static_cast<double>(a[c]) - b[c]));
                    scale = std::max(scale, std::abs(static_cast<double>(b[c])));
                }
                std::vector<float> sorted(b, b + kClasses);
                std::sort(sorted.rbegin(), sorted.rend());
                smallestGap = std::min(smallestGap, static_cast<double>(sorted[0] - sorted[1]));
                if (frameChanged < 0 && argmax(a) != argmax(b))
                    frameChanged = f;
                if (f > 0 && argmax(b) != argmax(b - kClasses))
                    ++classChanges;
            }
            if (c.classesFollowTheAudio && all[s].first == "gated") {
                // Half a second of noise, half of silence: the class changes
                // at every edge, or the comparison shows nothing more.
                EXPECT_GE(classChanges, 10) << "the classes do not follow the gated signal";
            }
            // The tone leaves channels near the norms' epsilon, where float32
            // sums of another order part further.
            EXPECT_LT(difference / scale, all[s].first == "tone" ? 2e-3 : 2e-4);
            EXPECT_EQ(frameChanged, -1) << "the closest two classes of a frame lie " << smallestGap << " apart; the scores "
                                        << difference << " apart";
            EXPECT_LT(difference, smallestGap) << "no clear margin";
        }
    }
}

TEST(SegmentationNetwork, GivesTheSameBitsOnAnyNumberOfThreadsAndAloneAsInABatch)
{
    const mltest::RestoredThreadCount restored;
    const auto model = SegmentationCheckpoint::load(DiarizerCheckpoint::Files::inRepository(DiarizerCheckpointFiles::repository()).segmentation);
    const auto all = signals();
    const auto audio = joined(all);
    setModelThreadCount(1);
    const auto reference = segments(model, audio);
    for (int threads : {2, 7}) {
        SCOPED_TRACE(threads);
        setModelThreadCount(threads);
        EXPECT_EQ(segments(model, audio), reference);
        // Each window alone: the blocks of windows the recurrence steps
        // together change, no sum does.
        const auto& [name, samples] = all[static_cast<size_t>(threads) % all.size()];
        SCOPED_TRACE(name);
        const auto alone = segments(model, samples);
        const auto at = reference.begin() + static_cast<std::ptrdiff_t>(threads % all.size() * kFrames * kClasses);
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), at));
    }
}

namespace {

// Bytes of the process's mappings that are marked for huge pages.
int64_t hugePageMarkedBytes()
{
    std::ifstream smaps("/proc/self/smaps");
    int64_t total = 0, size = 0;
    for (std::string line; std::getline(smaps, line);) {
        if (line.starts_with("Size:"))
            size = std::atoll(line.c_str() + 5) * 1024;
        else if (line.starts_with("VmFlags:") && (line + " ").find(" hg ") != std::string::npos)
            total += size;
    }
    return total;
}

} // namespace

// The large buffers of a run are marked for huge pages; once it returns no
// memory of the process may keep the mark, or the allocator's heap would
// hand out 2 MB pages for small blocks from then on. The runs in each row
// come one after the other, so that later buffers can be taken from memory
// the allocator kept after the earlier run.
TEST(SegmentationNetwork, ARunLeavesNoMemoryMarkedForHugePages)
{
    const auto model = SegmentationCheckpoint::load(DiarizerCheckpoint::Files::inRepository(DiarizerCheckpointFiles::repository()).segmentation);
    const auto audio = DiarizerCheckpointFiles::audio(DiarizerCheckpointFiles::signalNames().front());
    const auto windows = [&](size_t count) {
        std::vector<float> all;
        for (size_t i = 0; i < count; ++i)
            all.insert(all.end(), audio.begin(), audio.end());
        return all;
    };
    const struct {
        const char* name;
        std::vector<size_t> runs; // windows of each run, in order
    } rows[] = {
        {"one window, then one again", {1, 1}},
        {"four windows, then one", {4, 1}},
        {"one window, then four", {1, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int64_t before = hugePageMarkedBytes();
        for (const size_t count : row.runs)
            segments(model, windows(count));
        EXPECT_LE(hugePageMarkedBytes(), before);
    }
}
