/*
 * Drives the live path of a recording from end to end. Buffers enter through the sample callback
 * that startLiveTranscription installs on the chosen capture source, and go on to the level meter,
 * the streaming diarizer and the live transcriber. Transcribed segments become turns in the
 * library, and enough new turns lead to a request for suggestions. Fakes stand in for the speaker
 * model, the text provider and the transcription engine, so a test can hold them back, make them
 * fail and read what they received. Work finishes on other threads and is published through the
 * event loop, so tests wait for the background first and then turn the loop before they check
 * state.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Log/Logging.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Pipeline/LiveTranscriber.h"
#include "VondrelMac/Records/LiveSuggestion.h"

#include <future>
#include <thread>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// Deadline for waits on background work and on the event loop.
constexpr auto kLiveWait = std::chrono::seconds(10);

// The local model server as a text provider: records each request and
// answers with `reply` (or throws `failure`), after `gate` opens when set.
class ReplyingServer : public FakeServer {
public:
    struct Request {
        std::string system;
        std::string prompt;
        int maxTokens;
    };

    // The request is recorded before the gate, so a test can see that one is in flight while its
    // answer is held back. A set failure wins over the reply. Neither they nor the gate are read
    // under the lock, so a test changes them only while no request is running.
    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override
    {
        {
            // The lock ends with this block. Held across the gate, it would block requestsSoFar
            // for as long as the answer is kept back.
            std::lock_guard lock(mutex);
            requests.push_back({system, prompt, maxTokens});
        }
        if (gate)
            gate->wait();
        if (failure)
            throw std::runtime_error(*failure);
        return reply;
    }
    std::vector<Request> requestsSoFar() const
    {
        // Returns a copy taken under the lock, because generate may append from a worker thread
        // while the test looks on.
        std::lock_guard lock(mutex);
        return requests;
    }

    std::string reply;
    std::optional<std::string> failure;
    // A shared future, so several requests can wait on the same gate, and one that comes after it
    // opens passes straight through.
    std::optional<std::shared_future<void>> gate;
    std::vector<Request> requests;
};

class AppStateLive : public AppStateTest {
protected:
    void SetUp() override
    {
        // The fakes take their places in the fixture here, ahead of the makeState call in the test
        // body. A test that wants another diarizer has to replace both speakers and
        // streamingDiarizer before that call.
        AppStateTest::SetUp();
        streamingDiarizer = speakers;
        server = provider;
        provider->setState(ServerState::running("phi"));
    }

    // A recording in progress, listed in the library.
    Uuid recordInProgress(AppState& state)
    {
        const Uuid id = Uuid::random();
        RecordingDisplay entry;
        entry.id = id;
        entry.title = "Stand-up";
        entry.date = clock->wallNow();
        // Replaces the whole list with this one entry. The entry matters: applyLiveSegments stores
        // nothing for a recording that the library does not list.
        state.library().setAllRecordings({entry});
        state.recording().setLiveRecordingID(id);
        state.recording().setIsRecording(true);
        return id;
    }

    // A segment one second long, so said(59.5, "one") runs from 59.5 to 60.5.
    static TranscribedSegment said(double start, std::string text) { return {start, start + 1, std::move(text), 0.9}; }

    // Turns the event loop until the condition holds, and gives false if kLiveWait passes first.
    // Results posted to the test's thread arrive only while the loop turns.
    bool settle(const std::function<bool()>& done) { return testsupport::turnEventLoopUntil(done, kLiveWait); }

    std::shared_ptr<FakeStreamingDiarizer> speakers = std::make_shared<FakeStreamingDiarizer>();
    std::shared_ptr<ReplyingServer> provider = std::make_shared<ReplyingServer>();
    // Unlike the other two fakes, this one is not installed by SetUp: tests hand it to
    // startLiveTranscription themselves.
    std::shared_ptr<WindowEngine> engine = std::make_shared<WindowEngine>();
};

// With equal samples, the RMS is simply the size of the value, so expected levels can be worked
// out by hand.
std::vector<float> constantSamples(size_t count, float value)
{
    return std::vector<float>(count, value);
}

} // namespace

TEST_F(AppStateLive, EachBufferIsMixedMeasuredAndHandedToBothConsumers)
{
    auto state = makeState();
    state->recording().setCaptureMode(CaptureMode::systemAudio);
    const Uuid id = recordInProgress(*state);
    state->recording().startLiveTranscription(engine, id);
    EXPECT_FALSE(state->recording().micCapture().onLiveSamples()) << "only the chosen source feeds the live path";
    const auto live = state->recording().systemCapture().onLiveSamples();
    ASSERT_TRUE(live);

    struct Case {
        platform::AudioBuffer buffer;
        float level;
        float mono;
    };
    // The first case shows that channels are mixed before they are measured: 0.5 and -0.5 average
    // to 0, while either channel alone would fill the meter. The last averages 0.1 and 0.0 to
    // 0.05, and 8 × 0.05 gives 0.4. The second would reach 8 × 0.2 = 1.6 and is held at 1.
    const Case cases[] = {
        {platform::AudioBuffer::fromChannels(48000, {constantSamples(480, 0.5F), constantSamples(480, -0.5F)}), 0.0F, 0.0F},
        {platform::AudioBuffer::mono(48000, constantSamples(480, 0.2F)), 1.0F, 0.2F}, // 8 × RMS, capped
        {platform::AudioBuffer::mono(48000, constantSamples(480, 0.05F)), 0.4F, 0.05F},
        {platform::AudioBuffer::fromChannels(48000, {constantSamples(480, 0.1F), constantSamples(480, 0.0F)}), 0.4F, 0.05F},
    };
    for (const auto& c : cases)
        live(c.buffer);
    // The levels come in through the event loop, so it has to turn before they can be read.
    ASSERT_TRUE(settle([&] { return state->recording().audioLevels().back() != 0.0F; }));
    const auto& levels = state->recording().audioLevels();
    ASSERT_EQ(levels.size(), 30u);
    // The newest level is at the back: with 30 entries and 4 cases, the cases sit at indexes 26 to
    // 29.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(levels[levels.size() - std::size(cases) + i], cases[i].level, 1e-6) << i;

    // The diarizer works through its queue on its own, so the queue is drained before the buffers
    // are counted.
    speakers->waitUntilIdle();
    const auto received = speakers->received();
    ASSERT_EQ(received.size(), std::size(cases));
    for (size_t i = 0; i < received.size(); ++i) {
        // Still 480 after the mix: a two-channel buffer comes out as 480 frames, not as 960
        // interleaved samples. One sample is enough to check the value, since they are all equal.
        EXPECT_EQ(received[i].size(), 480u);
        EXPECT_FLOAT_EQ(received[i].front(), cases[i].mono) << i;
    }
    EXPECT_EQ(speakers->rates.front(), MacSystemAudioCapture::rate);
}

TEST_F(AppStateLive, TheLevelListKeepsTheNewestThirty)
{
    auto state = makeState();
    EXPECT_EQ(state->recording().audioLevels(), std::vector<float>(30, 0.0F));
    // The list starts full of zeros, so 30 levels push those out and the 31st pushes out the
    // first, 0.01. That leaves 0.02 at the front and 0.31 at the back.
    for (int i = 1; i <= 31; ++i)
        state->recording().applyAudioLevels(static_cast<float>(i) / 100);
    ASSERT_EQ(state->recording().audioLevels().size(), 30u);
    EXPECT_FLOAT_EQ(state->recording().audioLevels().front(), 0.02F);
    EXPECT_FLOAT_EQ(state->recording().audioLevels().back(), 0.31F);
    // An empty buffer has no mean to take, so its level is defined as 0.
    EXPECT_EQ(RecordingArea::audioLevel({}), 0.0F);
}

TEST_F(AppStateLive, NumberedBuffersFromACaptureThreadReachBothConsumersInOrder)
{
    // Each window answers with a segment at 1.0 s from its own start, so the turns below can show
    // that the window's offset is added.
    engine->reply = [](size_t, const WindowEngine::Window&) { return std::vector<TranscribedSegment>{said(1.0, "hi")}; };
    speakers->slot = 2;
    auto state = makeState();
    state->recording().setCaptureMode(CaptureMode::systemAudio);
    state->settings().setTranscriptionLanguage(TranscriptionLanguage::automatic);
    const Uuid id = recordInProgress(*state);
    state->recording().startLiveTranscription(engine, id);
    const auto live = state->recording().systemCapture().onLiveSamples();

    // 12 s of 10 ms buffers, each filled with its number, as fast as they come.
    constexpr int kBuffers = 1200;
    // The callback runs off the test's thread here, as it would from a capture device. The numbers
    // up to 1199 are exact as floats, so they can be compared with plain equality later.
    std::thread capture([&] {
        for (int i = 0; i < kBuffers; ++i)
            live(platform::AudioBuffer::mono(48000, constantSamples(480, static_cast<float>(i))));
    });
    // All buffers must be handed over before finish is called, or the last window would be cut
    // short.
    capture.join();
    // The stop takes one window: the two whole ones start first.
    for (int i = 0; i < 30000 && engine->seen().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Flushes what is left over. 1200 buffers of 480 samples are 576000 samples, or 12 s: two
    // windows of 240000 and a rest of 96000.
    state->recording().liveTranscriber()->finish();
    speakers->waitUntilIdle();

    // Joining the windows again shows at once whether a sample was lost, repeated or moved at a
    // window's edge.
    std::vector<float> transcribed;
    for (const auto& window : engine->seen()) {
        EXPECT_EQ(window.sampleRate, 48000);
        EXPECT_EQ(window.language, std::nullopt) << "the recording's language setting is automatic here";
        transcribed.insert(transcribed.end(), window.samples.begin(), window.samples.end());
    }
    ASSERT_EQ(transcribed.size(), size_t{kBuffers} * 480);
    // Steps from buffer to buffer: the sample at index 480 × n must carry the number n.
    for (size_t i = 0; i < transcribed.size(); i += 480)
        ASSERT_EQ(transcribed[i], static_cast<float>(i / 480)) << i;
    const auto received = speakers->received();
    ASSERT_EQ(received.size(), size_t{kBuffers});
    for (int i = 0; i < kBuffers; ++i)
        ASSERT_EQ(received[i].front(), static_cast<float>(i));

    // Windows of 5 s and the 2 s rest, with recording times, by the live speaker.
    ASSERT_TRUE(settle([&] {
        // The count comes first because at() throws while the recording has no turns yet.
        return state->library().transcriptByRecording().count(id) && state->library().transcriptByRecording().at(id).size() == 3;
    }));
    const auto& turns = state->library().transcriptByRecording().at(id);
    // The engine said 1.0 each time, and the windows begin at 0, 5 and 10 s, which gives 1, 6 and
    // 11.
    EXPECT_EQ(turns[0].startSec, 1.0);
    EXPECT_EQ(turns[1].startSec, 6.0);
    EXPECT_EQ(turns[2].startSec, 11.0);
    EXPECT_EQ(state->recording().currentLiveSpeakerID(), 2);
    // No window leaves a file behind once it has been transcribed.
    EXPECT_TRUE(fs::is_empty(liveFolder()));
}

TEST_F(AppStateLive, TranscriberRateAndLanguageFollowTheSettings)
{
    auto state = makeState();
    const Uuid id = recordInProgress(*state);
    struct Case {
        CaptureMode mode;
        TranscriptionLanguage language;
        std::optional<std::string> code;
    };
    // The automatic setting gives no language code at all, rather than a code of its own. The rate
    // comes from whichever source is chosen, so the microphone's is asked of the capture object.
    for (const Case& c : {Case{CaptureMode::systemAudio, TranscriptionLanguage::automatic, std::nullopt},
             Case{CaptureMode::systemAudio, TranscriptionLanguage::german, "de"},
             Case{CaptureMode::mic, TranscriptionLanguage::english, "en"}}) {
        state->recording().setCaptureMode(c.mode);
        state->settings().setTranscriptionLanguage(c.language);
        state->recording().startLiveTranscription(engine, id);
        const auto transcriber = state->recording().liveTranscriber();
        ASSERT_TRUE(transcriber);
        EXPECT_EQ(transcriber->language(), c.code);
        EXPECT_EQ(transcriber->sampleRate(),
            c.mode == CaptureMode::systemAudio ? MacSystemAudioCapture::rate : state->recording().micCapture().sampleRate());
        // Drops the transcriber, so the next round checks one that was made under the new
        // settings.
        state->recording().tearDownLiveState();
    }
}

TEST_F(AppStateLive, LiveTurnsCarryTheLiveSpeakerAndRoundedTimestamps)
{
    auto state = makeState();
    const Uuid id = recordInProgress(*state);
    state->recording().applyLiveSpeaker(2);
    // Seconds are rounded before they are split: 59.5 becomes 60 and shows as 01:00, while 59.4
    // stays at 00:59. Minutes run on past the hour, so 3725 = 62 × 60 + 5 shows as 62:05.
    state->recording().applyLiveSegments({said(59.5, "one"), said(59.4, "two"), said(3725, "three")}, id);
    const auto& turns = state->library().transcriptByRecording().at(id);
    ASSERT_EQ(turns.size(), 3u);
    const char* stamps[] = {"01:00", "00:59", "62:05"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(turns[i].timestamp, stamps[i]);
        // Speaker ids count from 0 and labels from 1, so id 2 reads as Speaker 3.
        EXPECT_EQ(turns[i].speakerLabel, "Speaker 3");
        EXPECT_EQ(turns[i].speakerLocalID, 2);
        EXPECT_TRUE(turns[i].isLive);
    }
    // Turns keep the order in which they came and are not sorted by time: 59.5 stays ahead of
    // 59.4.
    EXPECT_EQ(turns[0].text, "one");
    // Only the displayed stamp is rounded; the start keeps its fraction.
    EXPECT_EQ(turns[1].startSec, 59.4);

    // A late window of a recording no longer in the library stores nothing.
    const Uuid discarded = Uuid::random();
    state->recording().applyLiveSegments({said(1, "orphan")}, discarded);
    EXPECT_EQ(state->library().transcriptByRecording().count(discarded), 0u);
}

TEST_F(AppStateLive, ALiveWindowAddsOnlyTurnsWithText)
{
    auto state = makeState();
    const Uuid id = recordInProgress(*state);
    // Blank means more than empty: spaces, line breaks, tabs and the no-break space count as no
    // text too.
    state->recording().applyLiveSegments({said(0, ""), said(1, " \n\t"), said(2, "kept"), said(3, "\u00A0")}, id);
    // A window with nothing but blanks leaves the earlier turns as they were.
    state->recording().applyLiveSegments({said(5, ""), said(6, " ")}, id);
    const auto& turns = state->library().transcriptByRecording().at(id);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].text, "kept");
    EXPECT_EQ(turns[0].timestamp, "00:02");
}

TEST_F(AppStateLive, TheModelLoadsOnceAndIsTriedAgainAfterAFailure)
{
    std::vector<std::string> lines;
    // The sink writes into lines, which is declared first and so outlives it.
    platform::ScopedLogSink sink{[&](const platform::LogRecord& record) { lines.push_back(record.message); }};
    auto state = makeState();
    state->settings().setTranscriptionTier(TranscriptionTier::fast);
    state->settings().setTranscriptionLanguage(TranscriptionLanguage::english);
    state->settings().setOfflineMode(true);
    whisper->failure = "not cached";

    state->processing().loadTranscriptionModel();
    EXPECT_EQ(state->processing().transcriptionStatus(), "Loading cached transcription model…");
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    EXPECT_FALSE(state->processing().whisperLoaded());
    // The status is cleared after a failed load as well, so no loading message stays on screen.
    EXPECT_EQ(state->processing().transcriptionStatus(), std::nullopt);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Vondrel: Whisper model not cached — offline mode prevents download."),
        lines.end());

    whisper->failure.reset();
    state->settings().setOfflineMode(false);
    bool ran = false;
    state->processing().loadTranscriptionModel([&] { ran = true; });
    EXPECT_EQ(state->processing().transcriptionStatus(), "Preparing transcription model…");
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(state->processing().whisperLoaded());
    // With the model already loaded, this call must not reach the loader again.
    state->processing().loadTranscriptionModel();
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    // The fake notes attempts, not successes: one entry is the failed load, the other the good
    // one, and the third call added none.
    EXPECT_EQ(whisper->loaded, (std::vector<std::string>{"openai_whisper-tiny.en", "openai_whisper-tiny.en"}));

    // A new tier wants its own model.
    state->settings().setTranscriptionTier(TranscriptionTier::balanced);
    // Changing the tier is enough to make the loaded model count as not loaded, before any new
    // load is asked for.
    EXPECT_FALSE(state->processing().whisperLoaded());
    state->processing().loadTranscriptionModel();
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    EXPECT_EQ(whisper->loaded.back(), "openai_whisper-small.en");
}

TEST_F(AppStateLive, LiveTranscriptionStartsAfterTheLoadOnlyForTheSameRecording)
{
    auto state = makeState();
    state->recording().setCaptureMode(CaptureMode::systemAudio);
    const Uuid id = recordInProgress(*state);
    state->recording().beginLiveTranscription(id);
    EXPECT_FALSE(state->recording().liveTranscriber()) << "the model loads first";
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    EXPECT_TRUE(state->recording().liveTranscriber());
    EXPECT_TRUE(state->recording().systemCapture().onLiveSamples());

    state->recording().tearDownLiveState();
    state->settings().setTranscriptionLanguage(TranscriptionLanguage::french); // the model loads again
    state->recording().beginLiveTranscription(id);
    // The load was begun for the old id. When it ends, the ids no longer match, so neither a
    // transcriber nor a sample callback may appear.
    state->recording().setLiveRecordingID(Uuid::random()); // another recording by the time the load ends
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    EXPECT_FALSE(state->recording().liveTranscriber());
    EXPECT_FALSE(state->recording().systemCapture().onLiveSamples());
}

TEST_F(AppStateLive, SpeakerModelStatusIsMirroredUntilLoadingEnds)
{
    // Three signals fix the order: report lets the loader send its progress, reported tells the
    // test that it was sent, and release lets the loader end.
    std::promise<void> report, reported, release;
    std::shared_future<void> reportNow = report.get_future().share();
    std::shared_future<void> released = release.get_future().share();
    // The shared futures are captured by value, so the handler holds its own handles, while
    // reported is used by reference. A promise can be set only once, so this loader is good for a
    // single run.
    speakers = std::make_shared<FakeStreamingDiarizer>([&, reportNow, released](
                                                           const zerrant::DownloadUtils::ProgressHandler& progress) {
        reportNow.wait();
        progress({0.5, zerrant::DownloadUtils::DownloadPhase::downloading(1, 2)});
        reported.set_value();
        released.wait();
        return FakeStreamingDiarizer::noModel(progress);
    });
    // SetUp has already installed the earlier diarizer, so the new one has to be put in its place
    // before makeState.
    streamingDiarizer = speakers;
    auto state = makeState();

    state->recording().prepareLiveSpeakerDetection();
    // The status is polled on the test's clock. The poll must already be asleep when the clock
    // moves, or advancing it would wake nobody.
    ASSERT_TRUE(waitForSleepers(1));
    ASSERT_TRUE(settle([&] { return state->processing().modelDownloadStatus() == "Preparing live speaker detection…"; }));

    report.set_value();
    reported.get_future().wait();
    clock->advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(settle([&] { return state->processing().modelDownloadStatus() == "Downloading live speaker model… 50%"; }));

    release.set_value();
    // The download has to be over before the clock moves again, so that the next poll sees the end
    // and clears the status.
    ASSERT_TRUE(settle([&] { return !speakers->isDownloading(); }));
    ASSERT_TRUE(waitForSleepers(1));
    clock->advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    EXPECT_EQ(state->processing().modelDownloadStatus(), std::nullopt);
    EXPECT_FALSE(speakers->isAvailable());
}

TEST_F(AppStateLive, FinishingTranscribesTheRestBeforeTheStopGoesOn)
{
    engine->reply = [](size_t, const WindowEngine::Window&) { return std::vector<TranscribedSegment>{said(0.5, "bye")}; };
    auto state = makeState();
    state->recording().setCaptureMode(CaptureMode::systemAudio);
    const Uuid id = recordInProgress(*state);
    state->recording().startLiveTranscription(engine, id);
    // 96000 samples at 48000 Hz are 2 s, less than a 5 s window, so nothing is transcribed until
    // finishing asks for the rest.
    state->recording().systemCapture().onLiveSamples()(platform::AudioBuffer::mono(48000, constantSamples(96000, 0.1F)));

    // Empty means that the callback has not run, which differs from a callback that found 0 turns.
    // Counting inside the callback shows that the last turn is stored before the stop goes on.
    std::optional<size_t> turnsWhenDone;
    state->recording().finishLiveTranscription([&] { turnsWhenDone = state->library().transcriptByRecording().at(id).size(); });
    EXPECT_FALSE(turnsWhenDone) << "the caller's thread does not wait";
    ASSERT_TRUE(settle([&] { return turnsWhenDone.has_value(); }));
    EXPECT_EQ(*turnsWhenDone, 1u);
    EXPECT_EQ(engine->seen().size(), 1u);
    EXPECT_TRUE(fs::is_empty(liveFolder()));

    bool ranAtOnce = false;
    state->recording().tearDownLiveState();
    state->recording().finishLiveTranscription([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce) << "no transcriber: nothing to wait for";
}

TEST_F(AppStateLive, TearingDownClearsTheLivePath)
{
    auto state = makeState();
    const Uuid id = recordInProgress(*state);
    state->recording().startLiveTranscription(engine, id);
    // The values set here differ from what they are reset to, so a reset that goes missing shows
    // up below.
    state->recording().applyLiveSpeaker(3);
    state->recording().setLiveSuggestions({{Uuid::random(), "lightbulb.fill", "Key Point", "Ship it", "09:00"}});
    state->recording().setLastSuggestionTurnCount(8);
    state->recording().applyAudioLevels(0.7F);

    state->recording().tearDownLiveState();
    EXPECT_FALSE(state->recording().micCapture().onLiveSamples());
    EXPECT_FALSE(state->recording().systemCapture().onLiveSamples());
    EXPECT_FALSE(state->recording().liveTranscriber());
    EXPECT_EQ(state->recording().currentLiveSpeakerID(), 0);
    EXPECT_TRUE(state->recording().liveSuggestions().empty());
    EXPECT_EQ(state->recording().lastSuggestionTurnCount(), 0);
    EXPECT_EQ(state->recording().audioLevels().back(), 0.7F) << "the meter keeps its last values";
    // Tearing down ends the live path, not the recording: its id stays until the caller clears it.
    EXPECT_EQ(state->recording().liveRecordingID(), id);
}

// ---- Live suggestions -------------------------------------------------------------------

TEST_F(AppStateLive, SuggestionsAreAskedForEveryFourNewTurns)
{
    // Two insights are in here: the indent and the trailing tab are trimmed, and the bullet with
    // no text is dropped.
    provider->reply = "KEY POINTS:\n- Ship on Friday\nQUESTIONS:\n  - Who tests it?\t\n- \n";
    auto state = makeState();
    const Uuid id = recordInProgress(*state);
    state->recording().applyLiveSegments({said(0, "a"), said(1, "b"), said(2, "c")}, id);
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    EXPECT_TRUE(provider->requestsSoFar().empty()) << "3 turns";

    state->recording().applyLiveSegments({said(3, "d")}, id);
    // The flag goes up within the call itself, before the background request has ended.
    EXPECT_TRUE(state->recording().isGeneratingSuggestions());
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    ASSERT_TRUE(settle([&] { return !state->recording().isGeneratingSuggestions(); }));
    auto requests = provider->requestsSoFar();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].prompt, "Analyze the transcript.");
    EXPECT_EQ(requests[0].maxTokens, 512);
    // The transcript travels in the system text, while the prompt stays a fixed sentence. With no
    // speaker applied, the id is 0, hence Speaker 1.
    EXPECT_TRUE(requests[0].system.ends_with("TRANSCRIPT:\nSpeaker 1: a\nSpeaker 1: b\nSpeaker 1: c\nSpeaker 1: d"))
        << requests[0].system;
    // The reply is parsed (its rules have tests of their own) and published.
    const auto& suggestions = state->recording().liveSuggestions();
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_EQ(suggestions[0].text + " / " + suggestions[1].text, "Ship on Friday / Who tests it?");
    EXPECT_EQ(state->recording().lastSuggestionTurnCount(), 4);

    // The next request comes at 8 turns, and a reply without insights keeps the list.
    provider->reply = "KEY POINTS:\n- No notable insights yet.";
    // Seven turns in all, but only 3 since the request at 4, so nothing is asked yet. The eighth
    // makes the difference 4.
    state->recording().applyLiveSegments({said(4, "e"), said(5, "f"), said(6, "g")}, id);
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    EXPECT_EQ(provider->requestsSoFar().size(), 1u);
    state->recording().applyLiveSegments({said(7, "h")}, id);
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    ASSERT_TRUE(settle([&] { return !state->recording().isGeneratingSuggestions(); }));
    EXPECT_EQ(provider->requestsSoFar().size(), 2u);
    EXPECT_EQ(state->recording().liveSuggestions().size(), 2u);
}

TEST_F(AppStateLive, OfflineOnlyALocalModelIsAsked)
{
    provider->reply = "ACTION ITEMS:\n- Book the room";
    auto state = makeState();
    const Uuid id = recordInProgress(*state);
    state->settings().setOfflineMode(true);
    state->settings().setAISummaryModel(AISummaryModel::haiku);
    state->recording().applyLiveSegments({said(0, "a"), said(1, "b"), said(2, "c"), said(3, "d")}, id);
    EXPECT_FALSE(state->recording().isGeneratingSuggestions());
    // A skipped request does not move the count. That is why the fifth turn below is enough to ask
    // at once, with 5 - 0 at least 4, instead of waiting for the eighth.
    EXPECT_EQ(state->recording().lastSuggestionTurnCount(), 0);

    state->settings().setAISummaryModel(AISummaryModel::localFast);
    state->recording().applyLiveSegments({said(4, "e")}, id);
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    ASSERT_TRUE(settle([&] { return !state->recording().isGeneratingSuggestions(); }));
    EXPECT_EQ(provider->requestsSoFar().size(), 1u);
    ASSERT_EQ(state->recording().liveSuggestions().size(), 1u);
    EXPECT_EQ(state->recording().liveSuggestions()[0].icon, "checkmark.circle.fill");
}

TEST_F(AppStateLive, AFailedRequestPrintsOneLineAndShowsNoAlert)
{
    provider->failure = "server went away";
    auto state = makeState();
    const Uuid id = recordInProgress(*state);
    // Capturing begins after the state is built, so only output from the request on is compared.
    // It is read back once the request has settled, or the line could be missed.
    testing::internal::CaptureStdout();
    state->recording().applyLiveSegments({said(0, "a"), said(1, "b"), said(2, "c"), said(3, "d")}, id);
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    ASSERT_TRUE(settle([&] { return !state->recording().isGeneratingSuggestions(); }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[LiveAI] Suggestion generation failed: server went away\n");
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(state->recording().lastSuggestionTurnCount(), 4) << "the next attempt waits for 4 more turns";
}

TEST_F(AppStateLive, AReplyAfterTheStopChangesNothing)
{
    std::promise<void> release;
    // The gate is set before any turn is applied, so the request is certain to stop at it.
    provider->gate = release.get_future().share();
    provider->reply = "KEY POINTS:\n- Too late";
    auto state = makeState();
    const Uuid id = recordInProgress(*state);
    state->recording().applyLiveSegments({said(0, "a"), said(1, "b"), said(2, "c"), said(3, "d")}, id);
    // Once the request is recorded, it has been sent and cannot be called off by the stop, which
    // is the case wanted here.
    ASSERT_TRUE(settle([&] { return provider->requestsSoFar().size() == 1; }));

    state->recording().tearDownLiveState();
    state->recording().setIsRecording(false);
    state->recording().setLiveRecordingID(std::nullopt);
    // The answer is let go only after the recording has been stopped and its id cleared.
    release.set_value();
    ASSERT_TRUE(state->waitForBackgroundWork(kLiveWait));
    // The flag has to come down even though the reply is dropped; left up, it would show a request
    // that no longer exists.
    ASSERT_TRUE(settle([&] { return !state->recording().isGeneratingSuggestions(); }));
    EXPECT_TRUE(state->recording().liveSuggestions().empty());
}
