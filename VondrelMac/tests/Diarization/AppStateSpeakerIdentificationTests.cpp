#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Concurrency/Task.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/tests/Diarization/TinyDiarizerHub.h"

using namespace vondrel;
using namespace vondrel::test;
namespace tiny = zerrant::testsupport::OfflineDiarizerTinyModels;

namespace {

// The program's own offline diarizer, with the tiny models from a loopback
// hub, behind the application state's speaker identification.
class AppStateRealDiarizer : public AppStateTest {
protected:
    TinyDiarizerHub models;
    platform::testsupport::TemporaryFolder audio;
};

} // namespace

TEST_F(AppStateRealDiarizer, TwoVoicesBecomeSpeakerOneAndSpeakerTwoAtTheirTimes)
{
    // Voice A 0-6 s, voice B 6-12 s, A again 12-16 s; the transcript's
    // segments cut across the changes the way a recogniser's would.
    const auto files = tiny::writeTwoSpeakerFiles(audio.path());
    const std::vector<NaiveDiarizer::TimeRange> segments
        = {{0.2, 3.0}, {3.0, 6.8}, {6.8, 9.5}, {9.5, 11.0}, {11.4, 14.0}, {14.0, 15.9}};
    auto state = makeState();
    std::vector<int64_t> speakers;
    platform::Task task([&] { speakers = state->processing().identifySpeakers(files.wav, segments); });
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return task.isFinished(); }, std::chrono::seconds(60)));
    task.wait();

    std::vector<std::string> labels;
    for (const int64_t speaker : speakers)
        labels.push_back(TranscriptTurn::speakerLabelFor(speaker));
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "Speaker 1", "Speaker 1", "Speaker 2", "Speaker 2", "Speaker 1", "Speaker 1"}));
    EXPECT_TRUE(state->processing().zerrantDiarizerReady());
    EXPECT_FALSE(state->processing().zerrantDiarizerFailed());
}
