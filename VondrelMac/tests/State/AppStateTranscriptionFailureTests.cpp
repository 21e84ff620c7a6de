#include "VondrelMac/tests/State/AppStateProcessingFixture.h"
#include "Platform/Net/HttpError.h"

// A transcription that fails, hears nothing or never ends: the recording keeps
// what it had, says why, and is transcribed again.
TEST_F(AppStateProcessing, AFailedTranscriptionKeepsTheLiveTurnsAndSaysWhy)
{
    const auto file = recordingsFolder() / "call.wav";
    const auto id = recording(2, file);
    const std::vector<TranscriptTurn> live{turn("what we said live", 0, true)};
    storeTranscript(id, live);

    // The batch's step: why stays with the recording (its page's failure
    // row, the batch's row), and no alert comes per file.
    const auto failure = [&] {
        const auto& recordings = state->library().allRecordings();
        return std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; })->transcriptionFailure;
    };
    engine->failure = "no model here";
    EXPECT_FALSE(state->processing().transcribeRecording(id, file));
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(failure(), "no model here");
    EXPECT_FALSE(state->processing().whisperLoaded());
    EXPECT_EQ(state->library().transcriptByRecording().at(id), live);
    EXPECT_EQ(state->processing().transcriptionStatus(), std::nullopt);
    EXPECT_EQ(state->processing().transcribingRecordingID(), std::nullopt);

    engine->failure.reset();
    engine->transcriptionFailure = "decoder broke";
    EXPECT_FALSE(state->processing().transcribeRecording(id, file));
    EXPECT_EQ(engine->loaded.size(), 2u) << "a failed load is tried again";
    EXPECT_TRUE(state->processing().whisperLoaded());
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(failure(), "decoder broke");
    EXPECT_EQ(state->library().transcriptByRecording().at(id), live);
}

// A recogniser whose model download found no network, as the recogniser
// reports it: its "Model not found" around the Hub's failure.
class NoNetworkWhisper : public test::FakeWhisper {
public:
    void loadModel(const std::string&) override
    {
        try {
            throw platform::HttpError(platform::HttpError::Kind::cannotFindHost, "Could not resolve host: huggingface.co");
        } catch (...) {
            std::throw_with_nested(quarlek::WhisperError::modelsUnavailable(
                "Model not found. Please check the model or repo name and try again."));
        }
    }
};

// The recogniser's own error reaches the user as its text, not as the
// kind and message a log line shows; the recording says it failed, also
// after a restart, which does not try again by itself.
TEST_F(AppStateProcessing, AModelThatCannotBeHadIsToldInWordsAndMarkedOnTheRecording)
{
    const std::string reason = "Model not found. Place the model files in the models folder.";
    const auto id = importWithout(std::make_shared<UnfoundModelWhisper>(reason));
    EXPECT_EQ(state->sheets().alertMessage(), "Transcription failed: " + reason);
    EXPECT_EQ(entry(id).transcriptionFailure, reason);
    EXPECT_EQ(state->processing().transcriptionFailures(),
        (QVariantMap{{QString::fromStdString(id.toString()), QString::fromStdString(reason)}}));

    whisper = engine;
    const auto again = restarted();
    const auto& recordings = again->library().allRecordings();
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(recordings[0].transcriptionFailure, reason);
    EXPECT_TRUE(recordings[0].awaitsTranscription);
    EXPECT_EQ(again->processing().transcriptionFailures().value(QString::fromStdString(id.toString())).toString(),
        QString::fromStdString(reason));
    EXPECT_TRUE(again->waitForBackgroundWork(std::chrono::seconds(5)));
    EXPECT_TRUE(engine->requestsSoFar().empty()) << "a failed recording waits for the user's Regenerate";
}

// A model that could not be downloaded for want of a network is told as a
// network failure, not as the recogniser's "Model not found" around it.
TEST_F(AppStateProcessing, AModelThatNoNetworkBroughtIsToldAsANetworkFailure)
{
    const auto id = importWithout(std::make_shared<NoNetworkWhisper>());
    const std::string reason = "The transcription model could not be downloaded because of a network error: Could not "
                               "resolve host: huggingface.co. Check the internet connection, then press Regenerate.";
    EXPECT_EQ(entry(id).transcriptionFailure, reason);
    EXPECT_EQ(state->sheets().alertMessage(), "Transcription failed: " + reason);
}

// With no transcript of its file, Regenerate transcribes the recording
// again and then gives it speakers, a title and notes as after a stop; with
// one, it only makes the notes again.
TEST_F(AppStateProcessing, RegenerateTranscribesAFailedRecordingOnceTheModelIsThere)
{
    auto scripted = std::make_shared<test::ScriptedServer>();
    scripted->answers = {"Budget review", "### Decisions\n- Ship on Friday."};
    server = scripted;
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    const auto file = recordingsFolder() / "call.wav";
    const auto id = recording(2, file);
    markEntry(id, true, std::nullopt);
    engine->failure = "No model in the models folder.";
    state->processing().processRecording(id, file, RecordingMode::saveRecording);
    drain();
    ASSERT_EQ(entry(id).transcriptionFailure, "No model in the models folder.");
    EXPECT_TRUE(scripted->requestsSoFar().empty());

    // The model is in place now.
    engine->failure.reset();
    engine->segments = {{0.0, 1.5, "We ship the budget review on Friday.", 0.9}};
    state->library().setActiveRecordingID(std::nullopt);
    state->processing().requestNotesRegeneration(QString::fromStdString(id.toString()));
    drain();
    ASSERT_EQ(engine->requestsSoFar().size(), 1u);
    EXPECT_EQ(engine->requestsSoFar()[0].file, file);
    ASSERT_EQ(state->library().transcriptByRecording().at(id).size(), 1u);
    EXPECT_EQ(state->library().transcriptByRecording().at(id)[0].text, "We ship the budget review on Friday.");
    EXPECT_EQ(entry(id).transcriptionFailure, std::nullopt);
    EXPECT_FALSE(entry(id).awaitsTranscription);
    EXPECT_TRUE(state->processing().transcriptionFailures().isEmpty());
    EXPECT_EQ(entry(id).title, "Budget review");
    EXPECT_EQ(state->library().notesByRecording().at(id).enhanced, "### Decisions\n- Ship on Friday.");
    EXPECT_EQ(state->library().activeRecordingID(), id);
    EXPECT_EQ(restarted()->library().allRecordings().at(0).transcriptionFailure, std::nullopt) << "saved";

    state->processing().requestNotesRegeneration(QString::fromStdString(id.toString()));
    drain();
    EXPECT_EQ(engine->requestsSoFar().size(), 1u) << "a transcribed recording only gets new notes";
    EXPECT_EQ(scripted->requestsSoFar().size(), 3u);
}

// A meeting with audio but nothing usable transcribed from it, and no mark
// saying so (a library from before the marks, or a transcript stored empty):
// Regenerate transcribes it again, then gives it a title and notes. Without
// its audio, or when the audio still holds no speech, the notes step refuses
// as it always did.
TEST_F(AppStateProcessing, RegenerateTranscribesAnUnmarkedMeetingWhoseAudioHasNoUsableTranscript)
{
    // Without audio nothing tells its level: the refusal speaks of silence.
    const std::string silence = "No usable transcript for this recording — only silence was detected. Try recording "
                                "again with the microphone closer.";
    const std::string noWords = "No usable transcript for this recording — its audio has sound, but the transcription "
                                "model heard no words in it. Try another transcription model in Settings → Models, "
                                "then press Regenerate.";
    struct Case {
        const char* name;
        std::optional<std::vector<TranscriptTurn>> stored;
        bool withAudio;
        std::vector<TranscribedSegment> heard;
        bool transcribed;
        bool notes;
    };
    const std::vector<TranscribedSegment> speech{{0.0, 1.5, "We ship the budget review on Friday.", 0.9}};
    const std::vector<Case> cases{
        {"no transcript at all", std::nullopt, true, speech, true, true},
        {"a transcript stored empty", std::vector<TranscriptTurn>{}, true, speech, true, true},
        {"blank audio only", std::vector<TranscriptTurn>{turn("[BLANK_AUDIO]")}, true, speech, true, true},
        {"audio that still holds no speech", std::vector<TranscriptTurn>{}, true, {}, true, false},
        {"no audio", std::vector<TranscriptTurn>{}, false, speech, false, false},
    };
    auto scripted = std::make_shared<test::ScriptedServer>();
    server = scripted;
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    std::map<std::string, platform::Uuid> ids;
    for (const auto& c : cases) {
        const auto file = recordingsFolder() / (std::string(c.name) + ".wav");
        ids[c.name] = recording(2, file);
        state->processing().finalizeRecordingEntry(ids[c.name], file);
        if (c.stored)
            storeTranscript(ids[c.name], *c.stored);
        if (!c.withAudio) {
            auto urls = state->library().recordingURLByDisplay();
            urls.erase(ids[c.name]);
            state->library().setRecordingURLByDisplay(std::move(urls));
        }
    }
    state->library().save();
    state = restarted();
    drain();
    ASSERT_TRUE(engine->requestsSoFar().empty()) << "nothing marked, so nothing is processed at the start";

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = ids[c.name];
        ASSERT_FALSE(entry(id).awaitsTranscription);
        ASSERT_EQ(entry(id).transcriptionFailure, std::nullopt);
        engine->segments = c.heard;
        {
            std::lock_guard lock(scripted->mutex);
            scripted->requests.clear();
        }
        scripted->answers = {"Budget review", "### Decisions\n- Ship on Friday."};
        state->sheets().setAlertMessage(std::nullopt);
        const auto asked = engine->requestsSoFar().size();

        state->processing().requestNotesRegeneration(QString::fromStdString(id.toString()));
        drain();
        ASSERT_EQ(engine->requestsSoFar().size(), asked + (c.transcribed ? 1 : 0));
        if (c.transcribed) {
            EXPECT_EQ(engine->requestsSoFar().back().file, recordingsFolder() / (std::string(c.name) + ".wav"));
        }
        const auto& transcripts = state->library().transcriptByRecording();
        const auto& notes = state->library().notesByRecording();
        if (c.notes) {
            ASSERT_EQ(transcripts.at(id).size(), 1u);
            EXPECT_EQ(transcripts.at(id)[0].text, "We ship the budget review on Friday.");
            EXPECT_EQ(entry(id).title, "Budget review");
            ASSERT_TRUE(notes.contains(id));
            EXPECT_EQ(notes.at(id).enhanced, "### Decisions\n- Ship on Friday.");
            EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
        } else {
            EXPECT_EQ(state->sheets().alertMessage(), c.withAudio ? noWords : silence);
            EXPECT_TRUE(scripted->requestsSoFar().empty());
            EXPECT_FALSE(notes.contains(id) && notes.at(id).enhanced.has_value());
        }
        EXPECT_EQ(state->library().activeRecordingID(), id);
    }
}

// A recording a crash or a kill ended still says it is recording, with its
// live preview: the next start finalises it as a stop does, with the length
// read from the file, saves that and transcribes it.
TEST_F(AppStateProcessing, ARecordingACrashCutShortIsFinalisedAndTranscribedAtTheNextStart)
{
    const auto file = recordingsFolder() / "killed.wav";
    const auto id = recording(3, file);
    // As a start leaves it, with words heard live.
    markEntry(id, true, std::nullopt);
    storeTranscript(id, {turn("what we said live", 0, true)});
    state->library().save();
    engine->segments = {{0.0, 1.5, "Where we left off.", 0.9}};

    state = restarted();
    drain();
    ASSERT_EQ(engine->requestsSoFar().size(), 1u);
    EXPECT_EQ(engine->requestsSoFar()[0].file, file);
    const auto& turns = state->library().transcriptByRecording().at(id);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].text, "Where we left off.");
    const auto again = restarted();
    for (const auto* read : {&state->library().allRecordings().at(0), &again->library().allRecordings().at(0)}) {
        EXPECT_EQ(read->durationLabel, "3s");
        EXPECT_EQ(read->preview, "Recorded just now. Open Audio tab to play.");
        EXPECT_FALSE(read->awaitsTranscription);
    }
}

// What a quit cut short (its entry still awaits a transcript) is processed
// once the library is back, without taking the selection; what failed,
// what is done and what lost its audio are left alone.
TEST_F(AppStateProcessing, RecordingsWhoseTranscriptionNeverEndedAreProcessedAtTheNextStart)
{
    struct Case {
        const char* name;
        bool awaits;
        std::optional<std::string> failure;
        bool withAudio;
        bool processed;
    };
    const std::vector<Case> cases{
        {"cut short", true, std::nullopt, true, true},
        {"failed", true, "No model.", true, false},
        {"done", false, std::nullopt, true, false},
        {"without audio", true, std::nullopt, false, false},
    };
    std::map<std::string, platform::Uuid> ids;
    for (const auto& c : cases) {
        const auto file = recordingsFolder() / (std::string(c.name) + ".wav");
        ids[c.name] = recording(2, file);
        markEntry(ids[c.name], c.awaits, c.failure);
        if (!c.withAudio) {
            auto urls = state->library().recordingURLByDisplay();
            urls.erase(ids[c.name]);
            state->library().setRecordingURLByDisplay(std::move(urls));
        }
    }
    state->library().save();
    engine->segments = {{0.0, 1.5, "Where we left off.", 0.9}};

    state = restarted();
    drain();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& turns = state->library().transcriptByRecording();
        EXPECT_EQ(turns.contains(ids[c.name]) && !turns.at(ids[c.name]).empty(), c.processed);
        EXPECT_EQ(entry(ids[c.name]).awaitsTranscription, c.awaits && !c.processed);
    }
    ASSERT_EQ(engine->requestsSoFar().size(), 1u);
    EXPECT_EQ(engine->requestsSoFar()[0].file, recordingsFolder() / "cut short.wav");
    EXPECT_EQ(state->library().activeRecordingID(), std::nullopt) << "the selection stays";

    const auto again = restarted();
    drain();
    EXPECT_FALSE(again->library().allRecordings().empty());
    EXPECT_TRUE(again->waitForBackgroundWork(std::chrono::seconds(5)));
    EXPECT_EQ(engine->requestsSoFar().size(), 1u) << "processed once, and saved so";
}

// A final pass that hears no words at all does not replace the words the
// live path heard: they stay, the user is told, and the audio stays too.
TEST_F(AppStateProcessing, AFinalPassThatHearsNoWordsKeepsTheLiveTurnsAndSaysSo)
{
    struct Case {
        const char* name;
        std::vector<TranscribedSegment> segments;
        std::vector<TranscriptTurn> live;
        bool keepsLive;
    };
    const std::vector<TranscriptTurn> live{turn("what we said live", 0, true), turn("and then some", 4, true)};
    std::vector<TranscribedSegment> empties;
    for (int i = 0; i < 300; ++i)
        empties.push_back({static_cast<double>(i), static_cast<double>(i) + 0.5, "", 0.9});
    const std::vector<Case> cases{
        {"no segments", {}, live, true},
        {"hundreds of empty segments", empties, live, true},
        {"blanks and spaces", {{0, 1, " [BLANK_AUDIO] ", 0.9}, {1, 2, " \n", 0.9}}, live, true},
        {"no live words either", {{0, 1, "[BLANK_AUDIO]", 0.9}}, {turn("", 0, true)}, false},
    };
    // Notes are made from the live words, and say nothing over the message.
    auto scripted = std::make_shared<test::ScriptedServer>();
    scripted->answers = {"Live words", "### Decisions"};
    server = scripted;
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    state->settings().setRecordingMode(RecordingMode::transcribeOnly);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = recordingsFolder() / (std::string(c.name) + ".wav");
        const auto id = recording(2, file);
        storeTranscript(id, c.live);
        engine->segments = c.segments;
        state->sheets().setAlertMessage(std::nullopt);
        state->sheets().mend("keptLiveTranscript");

        state->processing().processRecording(id, file, RecordingMode::transcribeOnly);
        drain();
        state->library().finishSavingLibrary();
        if (c.keepsLive) {
            EXPECT_EQ(state->library().transcriptByRecording().at(id), c.live);
            // Nothing is missing and nobody waits on it: said in the notice, not an alert.
            EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
            EXPECT_EQ(state->sheets().noticeText(), "The final transcription heard no words, so the live transcript was kept.");
        } else {
            EXPECT_TRUE(state->library().transcriptByRecording().at(id).empty()) << "a blank marker is no text";
            EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
        }
        EXPECT_FALSE(entry(id).awaitsTranscription) << "transcribed";
        EXPECT_TRUE(fs::exists(file)) << "the file may yet give words";
        EXPECT_TRUE(state->library().recordingURLByDisplay().contains(id));
    }
}

// The program's own recogniser over a loopback Hub that holds no model until
// a test places the tiny one there.
class AppStateTranscriptionWithoutModel : public AppStateProcessing {
protected:
    void SetUp() override
    {
        AppStateProcessing::SetUp();
        scripted->answers = {"### Decisions\n- Say hello."};
        server = scripted;
        whisper = recogniser;
        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        state->settings().setTranscriptionTier(TranscriptionTier::fast);
        state->settings().setTranscriptionLanguage(TranscriptionLanguage::english);
    }

    void placeModel()
    {
        quarlek::testsupport::TinyModelFolder::serve(recogniser->hub,
            quarlek::testsupport::TinyModelFolder::write(
                scratch.path() / "built", quarlek::testsupport::TinyModelFolder::scriptedDecoder()),
            whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::english));
    }

    platform::testsupport::TemporaryFolder scratch;
    std::shared_ptr<test::TinyModelWhisper> recogniser = std::make_shared<test::TinyModelWhisper>(scratch.path() / "caches");
    std::shared_ptr<test::ScriptedServer> scripted = std::make_shared<test::ScriptedServer>();
};

// An import while no model can be had says why in words, on the meeting too,
// and makes no notes; once the model is there, Regenerate transcribes the
// meeting and makes its notes.
TEST_F(AppStateTranscriptionWithoutModel, AnImportThatFoundNoModelIsTranscribedByRegenerateOnceTheModelIsThere)
{
    const auto source = scratch.path() / "standup.wav";
    platform::writeAudioFile(source, tone(3), {"pcm_s16le"});
    state->processing().importAudioFile(source);
    drain();
    ASSERT_EQ(state->library().allRecordings().size(), 1u);
    const auto id = state->library().allRecordings().front().id;
    const auto failure = entry(id).transcriptionFailure;
    ASSERT_TRUE(failure.has_value()) << "the import failed";
    EXPECT_TRUE(entry(id).awaitsTranscription);
    EXPECT_EQ(state->sheets().alertMessage(), "Transcription failed: " + *failure);
    EXPECT_EQ(state->processing().transcriptionFailures().value(QString::fromStdString(id.toString())).toString(),
        QString::fromStdString(*failure));
    // The recogniser's own text, not the kind and message a log line shows.
    EXPECT_EQ(*failure, "Model not found. Please check the model or repo name and try again.\n"
                        "Error: openai/whisper-tiny.en was not found on the Hub.");
    EXPECT_TRUE(state->library().transcriptByRecording().at(id).empty());
    EXPECT_TRUE(scripted->requestsSoFar().empty()) << "no notes without a transcript";
    EXPECT_TRUE(recogniser->requestsSoFar().empty());

    placeModel();
    state->sheets().setAlertMessage(std::nullopt);
    state->processing().requestNotesRegeneration(QString::fromStdString(id.toString()));
    drain();
    ASSERT_EQ(recogniser->requestsSoFar().size(), 1u);
    EXPECT_EQ(recogniser->requestsSoFar()[0].file, state->library().recordingURLByDisplay().at(id));
    const auto& turns = state->library().transcriptByRecording().at(id);
    ASSERT_FALSE(turns.empty());
    EXPECT_EQ(turns[0].text, "Hello world");
    EXPECT_EQ(entry(id).transcriptionFailure, std::nullopt);
    EXPECT_FALSE(entry(id).awaitsTranscription);
    EXPECT_TRUE(state->processing().transcriptionFailures().isEmpty());
    ASSERT_TRUE(state->library().notesByRecording().contains(id));
    EXPECT_EQ(state->library().notesByRecording().at(id).enhanced, "### Decisions\n- Say hello.");
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
}
