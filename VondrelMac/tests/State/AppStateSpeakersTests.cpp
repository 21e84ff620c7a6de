/*
 * Runs the speaker step of the processing with a scripted diarizer in place of the real one, and
 * checks the labels it returns, the status lines it shows and what it logs. A test scripts the
 * diarizer, calls the step from background work, then reads the labels and takes the statuses
 * gathered from the change signal. When the diarizer cannot load, fails or takes too long, the
 * segments get basic labels instead. Time is moved by hand through the test clock, so the timeouts
 * take no real waiting. The last test follows speaker names from attendees and learned voices into
 * the library file.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "Platform/Hub/Testing/ScopedTokenSource.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

using Spans = std::vector<NaiveDiarizer::TimeRange>;

} // namespace

// Holds the diarizer, the state under test and two records, statuses and log lines, that the tests
// read back. A test that brings its own diarizer assigns `zerrantDiarizer` first and then calls
// startState(), because the state made in SetUp() was built around the earlier one.
class AppStateSpeakers : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        zerrantDiarizer = diarizer;
        startState();
    }

    // Replaces the state and starts an empty status record, so a test that restarts sees only what
    // the new state shows.
    void startState()
    {
        state = makeState();
        statuses.clear();
        // An emptied status is not recorded, so the reset at the end of identify() adds no entry
        // to the lists the tests compare.
        QObject::connect(&state->processing(), &ProcessingArea::transcriptionStatusChanged, [this] {
            if (state->processing().transcriptionStatus())
                statuses.push_back(*state->processing().transcriptionStatus());
        });
    }

    // As the processing task calls it: from background work, with the GUI
    // thread's events turning meanwhile.
    std::vector<int64_t> identify(const Spans& spans, const std::function<void()>& meanwhile = {}, const fs::path& audio = {})
    {
        // Written by the task and read here only after `task.wait()`, so the two threads never
        // touch it at once.
        std::vector<int64_t> result;
        platform::Task task([&] { result = state->processing().identifySpeakers(audio.empty() ? missingAudio : audio, spans); });
        if (meanwhile)
            meanwhile();
        // The event loop is turned rather than blocked on, so that signals sent to this thread
        // arrive while the task runs. EXPECT is used because gtest's ASSERT macros cannot return
        // from a function that has a result.
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return task.isFinished(); }));
        task.wait();
        // The predicate never holds, so this turns the loop for the full 20 ms and lets events
        // queued near the task's end reach `statuses`. The result is false by design and therefore
        // ignored.
        testsupport::turnEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
        // As the processing does once the transcript is stored.
        state->processing().setTranscriptionStatus(std::nullopt);
        return result;
    }

    // Hands over the record and leaves it empty, so the next call returns only what was shown
    // since this one.
    std::vector<std::string> takeStatuses() { return std::exchange(statuses, {}); }

    // Counts whole lines, not parts of them: the reason must match to the letter, and a test
    // expecting 1 also finds out if the fallback was logged twice.
    size_t fallbackLines(const std::string& reason)
    {
        std::lock_guard lock(logMutex);
        return static_cast<size_t>(std::count(logLines.begin(), logLines.end(),
            "Vondrel: ZerrantDiarizer failed (" + reason + "), falling back to NaiveDiarizer."));
    }

    // Shared with the state, so a test can change the turns, failures and progress reports between
    // two recordings without building a new state.
    std::shared_ptr<FakeZerrantDiarizer> diarizer = std::make_shared<FakeZerrantDiarizer>();
    std::unique_ptr<AppState> state;
    std::vector<std::string> statuses;
    // Unreadable, so the basic diarizer gives speaker 0 throughout and its
    // answers stand out from the fake's.
    const fs::path missingAudio = folder / "missing.wav";
    // Three stretches with gaps between them. The last ends at 15.8 s, which is where the "16s of
    // audio" in the status comes from when the file cannot be read.
    const Spans threeSegments{{0.5, 5.5}, {6.5, 11.5}, {12.5, 15.8}};
    std::mutex logMutex;
    std::vector<std::string> logLines;
    // Declared after the mutex and the list it writes to. Members are destroyed in reverse order,
    // so the sink goes first and cannot be called with either of them gone.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(logMutex);
        logLines.push_back(record.message);
    }};
};

TEST_F(AppStateSpeakers, DiarizerTurnsAreMappedAndProgressShown)
{
    // Each segment lies inside one turn: 0.5–5.5 in 0–6, 6.5–11.5 in 6–12, and 12.5–15.8 in 12–16,
    // which gives speakers 0, 1 and 0.
    diarizer->turns = {{0, 6, 0}, {6, 12, 1}, {12, 16, 0}};
    // Three of ten is shown as 30%. The second report has a total of zero and must come out as 0%
    // rather than as a division by zero.
    diarizer->progressReports = {{3, 10}, {0, 0}};
    EXPECT_EQ(identify(threeSegments), (std::vector<int64_t>{0, 1, 0}));
    EXPECT_EQ(takeStatuses(), (std::vector<std::string>{"Loading speaker models…",
                                  "Identifying speakers (16s of audio)…", "Identifying speakers… 30%",
                                  "Identifying speakers… 0%"}));
    EXPECT_TRUE(state->processing().zerrantDiarizerReady());
    ASSERT_EQ(diarizer->callCount(), 1u);
    EXPECT_EQ(diarizer->calls[0].file, missingAudio);
    // Neither bound is set, so the number of speakers is left to the diarizer.
    EXPECT_FALSE(diarizer->calls[0].minSpeakers || diarizer->calls[0].maxSpeakers);

    // Prepared once for the process; no segments still asks the diarizer.
    diarizer->progressReports.clear();
    // The loading line is missing from the statuses this time because the models are ready from
    // the first call. With no segments and no readable file, the length shown is 0s.
    EXPECT_TRUE(identify({}).empty());
    EXPECT_EQ(takeStatuses(), std::vector<std::string>{"Identifying speakers (0s of audio)…"});
    EXPECT_EQ(diarizer->preparations, 1);
    EXPECT_EQ(diarizer->callCount(), 2u);
}

// However much of it the transcript covers, the status gives the file's length.
TEST_F(AppStateSpeakers, TheStatusNamesTheAudiosOwnLength)
{
    const fs::path audio = folder / "ninety-seconds.wav";
    // 90 × 16000 samples at 16000 per second make exactly 90 seconds of silence.
    platform::writeAudioFile(audio, platform::AudioBuffer::mono(16000, std::vector<float>(90 * 16000, 0.0F)), {"pcm_s16le", 0, "wav"});
    diarizer->turns = {{0, 90, 0}};
    const struct {
        const char* name;
        Spans spans;
    } cases[] = {
        {"no segments", {}},
        {"speech only at the start", {{0.5, 3.2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        identify(c.spans, {}, audio);
        // Searched for the one line instead of compared as a whole, since only the first case also
        // shows the models being loaded.
        const auto shown = takeStatuses();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "Identifying speakers (90s of audio)\u2026"), shown.end())
            << testing::PrintToString(shown);
    }
}

// Whether the last meeting's speakers came from the models or from basic
// detection standing in for them.
TEST_F(AppStateSpeakers, TheModelsCountAsHeardOnlyWhenTheyMadeTheSpeakers)
{
    // Nothing has been identified yet, so the models have not been heard either.
    EXPECT_FALSE(state->processing().speakerModelsHeard());
    const struct {
        const char* name;
        std::optional<std::string> failure;
        bool heard;
    } cases[] = {
        {"the models' turns", std::nullopt, true},
        {"no speech heard", "No speech detected in audio", false},
        {"a failed window", "broken window", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        diarizer->turns = {{0, 20, 3}};
        // Every case begins with a recording the models do handle, which turns the mark on. A
        // false after the second recording is then known to come from that recording and not from
        // a mark that was never set.
        diarizer->failure.reset();
        identify(threeSegments);
        EXPECT_TRUE(state->processing().speakerModelsHeard());
        diarizer->failure = c.failure;
        identify(threeSegments);
        // A failure on one recording leaves the loaded models ready; only the mark for the last
        // meeting changes.
        EXPECT_TRUE(state->processing().zerrantDiarizerReady());
        EXPECT_EQ(state->processing().speakerModelsHeard(), c.heard);
    }
}

// A failed load is remembered for as long as the state lives. The fake's only turn names speaker
// 3, so labels of 0 show that the basic diarizer answered.
TEST_F(AppStateSpeakers, APreparationFailurePutsThisAndLaterRecordingsInBasicMode)
{
    diarizer->turns = {{0, 20, 3}};
    diarizer->prepareFailure = "no models offline";
    // Offline mode changes the first status to "Loading cached speaker models…". It is turned off
    // again before the second recording, so that one could not be blamed on being offline.
    state->settings().setOfflineMode(true);
    EXPECT_EQ(identify(threeSegments), (std::vector<int64_t>{0, 0, 0}));
    state->settings().setOfflineMode(false);
    // The status says why the models are not used.
    const std::string basicMode = "Identifying speakers (basic mode)… The speaker models could not load: no models offline. "
                                  "Recordings use basic speaker detection until they do.";
    EXPECT_EQ(takeStatuses(), (std::vector<std::string>{"Loading cached speaker models…", basicMode}));
    EXPECT_EQ(fallbackLines("no models offline"), 1u);
    EXPECT_TRUE(state->processing().zerrantDiarizerFailed());
    EXPECT_FALSE(state->processing().zerrantDiarizerReady());

    // The models would load now, but the process stays in basic mode.
    diarizer->prepareFailure.reset();
    EXPECT_EQ(identify(threeSegments), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(takeStatuses(), std::vector<std::string>{basicMode});
    // Still one preparation and no calls: the second recording went straight to basic mode without
    // trying the models.
    EXPECT_EQ(diarizer->preparations, 1);
    EXPECT_EQ(diarizer->callCount(), 0u);
}

TEST_F(AppStateSpeakers, AGatedSpeakerModelRepositoryLeavesBasicLabelsAndSaysWhatToDo)
{
    // The registry has none of the runtime's folders, and the Hub refuses
    // the public models to a user without an accepted access token.
    using platform::testsupport::ScopedEnvironment;
    platform::testsupport::LoopbackHub hub;
    hub.setListingStatus(401);
    // The registry address leads to the local hub, and the other variables are unset so that a
    // token or registry configured on the machine running the tests cannot change the outcome.
    const ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()}, otherRegistry{"MODEL_REGISTRY_URL", std::nullopt},
        token1{"HF_TOKEN", std::nullopt}, token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt}, token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    const platform::testsupport::ScopedTokenSource noTokenLeft;
    // The real diarizer is used here, since the message under test comes from its own download. A
    // new state is needed for it to take the place of the fake.
    zerrantDiarizer = std::make_shared<ZerrantDiarizer>();
    startState();
    EXPECT_EQ(identify(threeSegments), (std::vector<int64_t>{0, 0, 0}));
    // The last status is the basic mode line, shown after the load was given up.
    const std::string status = takeStatuses().back();
    EXPECT_TRUE(status.starts_with("Identifying speakers (basic mode)… The speaker models could not load: ")) << status;
    EXPECT_NE(status.find("accept the conditions of the repository"), std::string::npos) << status;
    EXPECT_TRUE(state->processing().zerrantDiarizerFailed());
    std::lock_guard lock(logMutex);
    // The log must carry the same advice as the status and also say that no access token was
    // given.
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const std::string& line) {
        return line.starts_with("Vondrel: ZerrantDiarizer failed (") && line.find("accept the conditions of the repository") != std::string::npos
            && line.find("no access token was given") != std::string::npos;
    }));
}

// Two things are kept apart here: the failed mark, which lasts for one run, and the reason, which
// is stored in the settings and lasts until a load succeeds.
TEST_F(AppStateSpeakers, AFailedLoadKeepsItsReasonAcrossARestartAndARetryLoadsTheModels)
{
    diarizer->turns = {{0, 20, 3}};
    diarizer->prepareFailure = "the segmentation model is missing";
    identify(threeSegments);
    EXPECT_EQ(state->processing().speakerModelsFailure(), "the segmentation model is missing");

    // The old state is destroyed before the new one is made, as in a real restart, so only what
    // was stored can carry over.
    state.reset();
    startState();
    EXPECT_FALSE(state->processing().zerrantDiarizerFailed()) << "a new run tries the models again";
    EXPECT_EQ(state->processing().speakerModelsFailure(), "the segmentation model is missing")
        << "the reason outlives the run";

    // A retry that fails again keeps the reason; one that works clears it
    // and the models serve the next recording.
    diarizer->prepareFailure = "the embedding model is damaged";
    std::vector<bool> loading;
    QObject::connect(&state->processing(), &ProcessingArea::speakerModelsLoadingChanged,
        [&] { loading.push_back(state->processing().speakerModelsLoading()); });
    state->processing().retrySpeakerModels();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    // One retry turns the loading mark on and off once, and does so even though the load fails.
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
    EXPECT_TRUE(state->processing().zerrantDiarizerFailed());
    EXPECT_EQ(state->processing().speakerModelsFailure(), "the embedding model is damaged");

    diarizer->prepareFailure.reset();
    state->processing().retrySpeakerModels();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_TRUE(state->processing().zerrantDiarizerReady());
    EXPECT_FALSE(state->processing().zerrantDiarizerFailed());
    EXPECT_EQ(state->processing().speakerModelsFailure(), std::nullopt);
    EXPECT_EQ(settings->string(SettingsKeys::speakerModelsFailure), std::nullopt);
    // Taken after the earlier load and both retries, so the later comparison says only that the
    // next recording adds no further load.
    const int preparations = diarizer->preparations;
    takeStatuses();
    EXPECT_EQ(identify(threeSegments), (std::vector<int64_t>{3, 3, 3}));
    EXPECT_EQ(diarizer->preparations, preparations) << "loaded once";

    // A second restart shows that the reason was removed from the settings and not just from the
    // running state.
    state.reset();
    startState();
    EXPECT_EQ(state->processing().speakerModelsFailure(), std::nullopt);
}

// Here the models load and then fail on one recording. The basic mode status carries no reason,
// unlike after a failed load, and the next recording gets the models' speaker 3 again.
TEST_F(AppStateSpeakers, ADiarizationFailureFallsBackForThisRecordingOnly)
{
    diarizer->turns = {{0, 20, 3}};
    diarizer->failure = "broken window";
    EXPECT_EQ(identify(threeSegments), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(takeStatuses().back(), "Identifying speakers (basic mode)…");
    EXPECT_EQ(fallbackLines("broken window"), 1u);
    EXPECT_FALSE(state->processing().zerrantDiarizerFailed());

    diarizer->failure.reset();
    EXPECT_EQ(identify(threeSegments), (std::vector<int64_t>{3, 3, 3}));
}

TEST_F(AppStateSpeakers, TheTimeoutCancelsTheDiarizationAndFallsBackAtOnce)
{
    struct Case {
        const char* name;
        // A diarizer that does not stop on cancellation must not hold up the fallback.
        bool ignoresCancellation;
    };
    for (const Case c : {Case{"stops when cancelled", false}, Case{"ignores cancellation", true}}) {
        SCOPED_TRACE(c.name);
        // A new fake for each case, so its counts of calls and cancellations start at zero.
        auto slow = std::make_shared<FakeZerrantDiarizer>();
        zerrantDiarizer = slow;
        startState();
        slow->turns = {{0, 20, 3}};
        slow->hold = true;
        slow->ignoreCancellation = c.ignoresCancellation;
        slow->progressReports = {{1, 4}};
        // This report is made only after the hold ends, when the fallback has already answered,
        // and must not be shown.
        slow->progressAfterHold = {{3, 4}};
        const auto labels = identify(threeSegments, [&] {
            // The timeout must be sleeping on the test clock and the diarizer must have been
            // called before the clock moves. Advanced too early, the clock would pass before the
            // timeout began to count.
            ASSERT_TRUE(waitForSleepers(1));
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return slow->callCount() == 1; }));
            // The segments span about 16 s, so the five-minute minimum applies: at 299 s the
            // sleeper is still there, and one more second makes 300.
            clock->advance(std::chrono::seconds(299));
            EXPECT_EQ(clock->sleepers(), 1) << "still waiting at 299 s";
            clock->advance(std::chrono::seconds(1));
        });
        EXPECT_EQ(labels, (std::vector<int64_t>{0, 0, 0}));
        EXPECT_EQ(takeStatuses().back(), "Identifying speakers (basic mode)…");
        EXPECT_EQ(fallbackLines("Diarization timed out after 5 minutes"), 1u);
        EXPECT_FALSE(state->processing().zerrantDiarizerFailed());

        // The late answer is dropped: nothing more is shown or returned.
        slow->release.cancel();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return slow->cancellations() == 1; }));
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(5)));
        EXPECT_TRUE(takeStatuses().empty());

        // The next recording tries the diarizer again.
        slow->hold = false;
        // The old one has been cancelled, so the next recording is given a fresh one.
        slow->release = {};
        EXPECT_EQ(identify(threeSegments), (std::vector<int64_t>{3, 3, 3}));
        std::lock_guard lock(logMutex);
        // Emptied so that the next case again counts exactly one fallback line.
        logLines.clear();
    }
}

TEST_F(AppStateSpeakers, ALongRecordingGetsAtLeastItsOwnLengthBeforeTheTimeout)
{
    auto slow = std::make_shared<FakeZerrantDiarizer>();
    zerrantDiarizer = slow;
    startState();
    slow->turns = {{0, 20, 3}};
    slow->hold = true;
    // Twenty minutes of audio: five minutes would cut it off on an ordinary machine.
    const Spans twentyMinutes{{0.5, 600.0}, {600.5, 1199.5}};
    identify(twentyMinutes, [&] {
        ASSERT_TRUE(waitForSleepers(1));
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return slow->callCount() == 1; }));
        clock->advance(std::chrono::seconds(1199));
        EXPECT_EQ(clock->sleepers(), 1) << "still waiting at 1199 s";
        clock->advance(std::chrono::seconds(1));
    });
    EXPECT_EQ(fallbackLines("Diarization timed out after 20 minutes"), 1u);
    // The held fake has to be let go before the test ends, or the wait for background work below
    // would not finish.
    slow->release.cancel();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return slow->cancellations() == 1; }));
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(5)));
}

TEST_F(AppStateSpeakers, AttendeeNamesComeBeforeLearnedOnesAndReachTheLibraryFile)
{
    const Uuid named = Uuid::random();
    const Uuid unnamed = Uuid::random();
    const auto turn = [](int64_t speaker, double start, std::string text) {
        return TranscriptTurn{Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
            TranscriptTurn::timestampFor(start), start, std::move(text), false};
    };
    // Speakers 0 and 2 say their own names; speaker 1 says nothing that matches an attendee.
    std::vector<TranscriptTurn> turns = {turn(0, 1, "This is Alice."), turn(1, 4, "Morning."), turn(2, 8, "I'm Carol.")};
    const std::vector<float> five = {1, 0, 0};
    const std::vector<float> three = {0, 1, 0};
    state->library().setLearnedSpeakers({{"Five", 5, {}, storedVoice(five)}, {"One", 1, {}},
        {"Three", 3, {}, storedVoice(three)}, {"Two", 2, {}}});
    // Speaker 1 sounds exactly like the learned "Three", yet stays unnamed below: once attendees
    // have named a meeting, learned names are not added to it.
    state->processing().keepSpeakerVoices(named, {{0, five}, {1, three}});

    state->processing().nameSpeakersFromAttendees(named, turns, {"Alice Smith", "", "Carol White"});
    EXPECT_EQ(turns[0].speakerLabel, "Alice Smith");
    // Speakers are numbered from 0 and labels from 1, so speaker 1 keeps "Speaker 2".
    EXPECT_EQ(turns[1].speakerLabel, "Speaker 2");
    state->processing().applyLearnedSpeakers(named);
    EXPECT_EQ(state->library().speakerNamesByRecording().at(named), (SpeakerMap<std::string>{{0, "Alice Smith"}, {2, "Carol White"}}));
    EXPECT_EQ(state->library().speakerConfidenceByRecording().at(named), (SpeakerMap<double>{{0, 0.85}, {2, 0.85}}));

    // Nobody in the transcript matches: learned names by voice instead.
    std::vector<TranscriptTurn> other = {turn(0, 1, "Hello."), turn(1, 3, "Hi."), turn(2, 5, "Hey.")};
    state->processing().nameSpeakersFromAttendees(unnamed, other, {"Erin Gray"});
    EXPECT_FALSE(state->library().speakerNamesByRecording().contains(unnamed));
    // The voices are matched, not the order of the learned list: speaker 0 has the voice of
    // "Three" and speaker 2 that of "Five". Speaker 1 has no voice kept and gets no name.
    state->processing().keepSpeakerVoices(unnamed, {{0, three}, {2, five}});
    state->processing().applyLearnedSpeakers(unnamed);
    EXPECT_EQ(state->library().speakerNamesByRecording().at(unnamed), (SpeakerMap<std::string>{{0, "Three"}, {2, "Five"}}));
    // Only names taken from attendees carry a confidence.
    EXPECT_FALSE(state->library().speakerConfidenceByRecording().contains(unnamed));

    state->library().setTranscriptByRecording({{named, turns}, {unnamed, other}});
    state->library().setAllRecordings({{named, "Recording 1", RecordingSource::iosMic, "9:00 AM", "1m 0s", std::nullopt, {}, {}},
        {unnamed, "Recording 2", RecordingSource::iosMic, "9:05 AM", "1m 0s", std::nullopt, {}, {}}});
    state->library().save();
    // Saving has to be finished before another state reads the file, or it could load an older
    // one.
    state->library().finishSavingLibrary();
    auto reloaded = makeState();
    reloaded->library().load();
    ASSERT_TRUE(reloaded->waitForBackgroundWork(std::chrono::seconds(5)));
    EXPECT_EQ(reloaded->library().speakerNamesByRecording(), state->library().speakerNamesByRecording());
    EXPECT_EQ(reloaded->library().speakerConfidenceByRecording(), state->library().speakerConfidenceByRecording());
    // The turns compared are those changed in place above, so the label "Alice Smith" has to
    // survive the file as well.
    EXPECT_EQ(reloaded->library().transcriptByRecording().at(named), turns);
}
