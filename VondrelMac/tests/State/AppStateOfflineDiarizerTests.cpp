#include "VondrelMac/tests/Diarization/TinyDiarizerHub.h"
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"
#include "Platform/Testing/RecordedLog.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Processing/SpeakerAssignment.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;
namespace tiny = zerrant::testsupport::OfflineDiarizerTinyModels;
using zerrant::OfflineDiarizerCheckpoints;

namespace {

// The program's adapter, keeping every answer it gave.
class KeepingDiarizer : public ZerrantDiarizer {
public:
    using ZerrantDiarizer::ZerrantDiarizer;
    using ZerrantDiarizer::diarize;

    Voiced diarizeVoices(const fs::path& file, std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers,
        const Progress& progress) override
    {
        auto voiced = ZerrantDiarizer::diarizeVoices(file, minSpeakers, maxSpeakers, progress);
        std::lock_guard lock(mutex);
        answers.push_back(voiced.segments);
        return voiced;
    }
    std::vector<std::vector<DiarizationSegment>> answered()
    {
        std::lock_guard lock(mutex);
        return answers;
    }

private:
    std::mutex mutex;
    std::vector<std::vector<DiarizationSegment>> answers;
};

} // namespace

// A recording through the application state with the program's own offline
// diarizer: the registry has none of the runtime's folders, so the speaker
// models come from the public diarization repository, here tiny random
// weights in its layout on a loopback Hub, downloaded into the Hub cache and
// read there. Two voices, a low and a high tone, speak in turn.
class AppStateOfflineDiarizer : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        models.hub.remove(tiny::repositoryId);
        fs::remove_all(OfflineDiarizerCheckpoints::localFolder());
        whisper = engine;
        engine->segments = {{0.1, 0.9, "The low voice speaks.", 0.9}, {1.1, 1.9, "The high voice answers.", 0.9}};
        diarizer = std::make_shared<KeepingDiarizer>();
        zerrantDiarizer = diarizer;
        // Two seconds, one window of the segmentation: the models at their
        // released sizes take seconds a window.
        std::vector<float> samples(2 * 16000, 0.0F);
        tiny::addTone(samples, 300, 0.1, 0.9);
        tiny::addTone(samples, 3000, 1.1, 1.9);
        file = folder / "two-voices.wav";
        platform::writeAudioFile(file, platform::AudioBuffer::mono(16000, samples), {"pcm_s16le", 0, "wav"});
    }

    void TearDown() override
    {
        platform::HubClient::setTokenSource({});
        fs::remove_all(OfflineDiarizerCheckpoints::localFolder());
        AppStateTest::TearDown();
    }

    void startState()
    {
        state = makeState();
        state->settings().setCleanFillerWords(false);
        QObject::connect(&state->processing(), &ProcessingArea::transcriptionStatusChanged, [this] {
            if (state->processing().transcriptionStatus())
                statuses.push_back(*state->processing().transcriptionStatus());
        });
    }

    // Transcribes a new recording of the two voices, as the processing
    // does: off the GUI thread, whose events turn meanwhile. Its stored speakers.
    std::vector<int64_t> processedSpeakers()
    {
        const auto id = platform::Uuid::random();
        addRecordedMeeting(*state, id, file);
        bool transcribed = false;
        platform::Task task([&] { transcribed = state->processing().transcribeRecording(id, file); });
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return task.isFinished(); }, std::chrono::minutes(5)));
        task.wait();
        EXPECT_TRUE(transcribed);
        std::vector<int64_t> speakers;
        for (const auto& turn : state->library().transcriptByRecording().at(id))
            speakers.push_back(turn.speakerLocalID);
        return speakers;
    }

    bool anyStatus(const std::function<bool(const std::string&)>& test) const
    {
        return std::any_of(statuses.begin(), statuses.end(), test);
    }

    size_t fallbacks() const { return log.logged("Vondrel: ZerrantDiarizer failed ("); }

    const std::vector<NaiveDiarizer::TimeRange> spans{{0.1, 0.9}, {1.1, 1.9}};
    const std::string publicRepository = OfflineDiarizerCheckpoints::repository;
    TinyDiarizerHub models;
    std::shared_ptr<TranscribingWhisper> engine = std::make_shared<TranscribingWhisper>();
    std::shared_ptr<KeepingDiarizer> diarizer;
    fs::path file;
    std::unique_ptr<AppState> state;
    std::vector<std::string> statuses;
    platform::testsupport::RecordedLog log;
};

TEST_F(AppStateOfflineDiarizer, TheTwoVoicesAreDiarizedOnThePublicCheckpointsTheHubServes)
{
    models.hub.addFolder(publicRepository, platform::testsupport::DiarizerCheckpointFiles::repository());
    startState();
    const auto speakers = processedSpeakers();

    // Random weights cannot be expected to tell the voices apart, so this
    // holds the path, not the accuracy: the offline diarizer loaded the
    // downloaded files, ran over the recording (its progress shown) and its
    // turns gave the stored speakers; the basic labels never came into it.
    for (const auto& path : platform::DiarizerCheckpoint::Files::repositoryPaths()) {
        EXPECT_EQ(models.hub.fileRequests(publicRepository, path), 1u) << path;
        EXPECT_TRUE(fs::is_regular_file(OfflineDiarizerCheckpoints::localFolder() / path)) << path;
    }
    EXPECT_TRUE(state->processing().zerrantDiarizerReady());
    EXPECT_FALSE(state->processing().zerrantDiarizerFailed());
    EXPECT_EQ(state->processing().speakerModelsFailure(), std::nullopt);
    EXPECT_EQ(state->processing().speakerModelsAdviceText(), "");
    const auto answers = diarizer->answered();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].empty()) << "the diarizer found turns";
    EXPECT_EQ(speakers, SpeakerAssignment::assignSpeakers(answers[0], spans));
    EXPECT_TRUE(anyStatus([](const std::string& s) { return s == "Identifying speakers (2s of audio)…"; }));
    EXPECT_TRUE(anyStatus([](const std::string& s) { return s.starts_with("Identifying speakers… ") && s.ends_with("%"); }))
        << "the diarizer's own progress";
    EXPECT_FALSE(anyStatus([](const std::string& s) { return s.starts_with("Identifying speakers (basic mode)"); }));
    EXPECT_EQ(fallbacks(), 0u);
}

// The Hub lists a gated repository to anyone and refuses its files (an
// older answer refused the listing too): the same one message reaches the user.
struct Refusal {
    int listing;
    int files;
};

class AppStateRefusedRepository : public AppStateOfflineDiarizer, public testing::WithParamInterface<Refusal> { };

TEST_P(AppStateRefusedRepository, GivesBasicLabelsAndEveryScreenSaysWhatToDo)
{
    // The Hub keeps the repository to accounts that accepted its conditions;
    // no token was given.
    models.hub.addFolder(publicRepository, platform::testsupport::DiarizerCheckpointFiles::repository());
    models.hub.setListingStatus(GetParam().listing);
    models.hub.setFileStatus(GetParam().files);
    startState();
    EXPECT_EQ(processedSpeakers(), NaiveDiarizer::diarize(file, spans));
    EXPECT_TRUE(diarizer->answered().empty());
    EXPECT_EQ(fallbacks(), 1u);
    EXPECT_TRUE(state->processing().zerrantDiarizerFailed());

    // One message, the loader's, on the settings' row, the first-run page
    // and the processing status.
    const std::string whatToDo = OfflineDiarizerCheckpoints::accessText(OfflineDiarizerCheckpoints::Token::none);
    const QString advice = state->processing().speakerModelsAdviceText();
    // Without the loader's own prefix: the sentence already says the models did not load.
    EXPECT_EQ(advice.toStdString(),
        "The speaker models could not load: " + whatToDo.substr(0, whatToDo.size() - 1)
            + ". Recordings use basic speaker detection until they do.");
    EXPECT_EQ(state->onboarding().flow().speakerModelsAdvice(), advice);
    const std::string basicStatus = "Identifying speakers (basic mode)… " + advice.toStdString();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), basicStatus) << "the last step's status before the outcome clears it";
    EXPECT_TRUE(anyStatus([&](const std::string& s) { return s == basicStatus; }));

    // The next recording of the run stays in basic mode, saying so again.
    statuses.clear();
    EXPECT_EQ(processedSpeakers(), NaiveDiarizer::diarize(file, spans));
    EXPECT_TRUE(anyStatus([&](const std::string& s) { return s == basicStatus; }));

    // A new run shows the kept reason on the first-run page before anything
    // loads, and that its next recording tries the models again.
    state.reset();
    startState();
    EXPECT_EQ(state->onboarding().flow().speakerModelsAdvice().toStdString(),
        "The speaker models could not load last time: " + whatToDo.substr(0, whatToDo.size() - 1)
            + ". The next recording tries them again; until they load, recordings use basic speaker detection.");
}

INSTANTIATE_TEST_SUITE_P(ListingOrFiles, AppStateRefusedRepository,
    testing::Values(Refusal{401, 200}, Refusal{200, 401}, Refusal{200, 403}));
