/*
 * Runs recordings through the real AppState with a scripted recogniser and checks what ends up in
 * the library, the alerts and the files on disk. A test puts a sound file and its entry in place,
 * sets the segments the recogniser will answer with, and then calls either one processing step or
 * the whole job. Whole jobs run in the background, so a test waits for them, and for the library
 * write, before it looks at files or opens a second state as reader. States are built from the
 * fixture's recogniser, server and file-write hook, so a test that replaces the server or the hook
 * makes its state again afterwards.
 */
#include "VondrelMac/tests/State/AppStateProcessingFixture.h"

#include "VondrelMac/MeetingPage/MeetingPageModel.h"

#include <thread>

// Finalizing fills in the duration and preview of an entry and leaves its title alone. The label
// counts whole seconds and drops the fraction: 61.5 s gives "1m 1s". The fixture inserts new
// entries at the head of the list, which is why front() is the recording just made.
TEST_F(AppStateProcessing, TheEntryTakesItsDurationFromTheFile)
{
    const auto id = recording(61.5, recordingsFolder() / "long.wav");
    state->processing().finalizeRecordingEntry(id, recordingsFolder() / "long.wav");
    EXPECT_EQ(state->library().allRecordings().front().durationLabel, "1m 1s");
    EXPECT_EQ(state->library().allRecordings().front().preview, "Recorded just now. Open Audio tab to play.");
    EXPECT_EQ(state->library().allRecordings().front().title, "Recording 9:05 AM") << "other fields stay";

    // A file that can't be read gives "0s" in place of the "1m 1s" set above, so a stale duration
    // does not linger on the entry.
    state->processing().finalizeRecordingEntry(id, recordingsFolder() / "missing.wav");
    EXPECT_EQ(state->library().allRecordings().front().durationLabel, "0s");
}

TEST_F(AppStateProcessing, TheTranscriptTakesLabelsTimestampsAndCleanedText)
{
    const auto file = recordingsFolder() / "call.wav";
    const auto id = recording(4, file);
    storeTranscript(id, {turn("a live line", 0, true)});
    // The starts are picked for their rounding. Turn timestamps go to the nearest second, so 0.4
    // gives 00:00 and 59.5 gives 01:00. Minutes run past the hour without an hours field: 3725.2
    // becomes 3725 s, which is 62 * 60 + 5, shown as 62:05.
    engine->segments = {{0.4, 1.0, "So, um, we start.", 0.9}, {59.5, 60.0, "Next point.", 0.9}, {3725.2, 3726.0, "Bye.", 0.9}};
    state->settings().setTranscriptionTier(TranscriptionTier::fast);
    state->settings().setTranscriptionLanguage(TranscriptionLanguage::english);
    std::vector<std::optional<std::string>> statuses;
    QObject receiver;
    // The signal carries no value, so the status is read back at each change. The receiver is
    // declared after the list and therefore destroyed before it, which ends the connection while
    // the list the lambda refers to still exists.
    QObject::connect(&state->processing(), &ProcessingArea::transcriptionStatusChanged, &receiver, [&] { statuses.push_back(state->processing().transcriptionStatus()); });

    EXPECT_TRUE(state->processing().transcribeRecording(id, file));

    // The model name follows from tier and language together: fast with English takes the ".en"
    // variant. Comparing the whole vector also proves that there was just one load.
    EXPECT_EQ(engine->loaded, std::vector<std::string>{"openai_whisper-tiny.en"});
    ASSERT_EQ(engine->requestsSoFar().size(), 1u);
    EXPECT_EQ(engine->requestsSoFar()[0].language, "en");
    EXPECT_EQ(engine->requestsSoFar()[0].prompt, std::nullopt) << "no glossary and no event";
    const auto& turns = state->library().transcriptByRecording().at(id);
    ASSERT_EQ(turns.size(), 3u) << "the live line is replaced";
    const std::vector<std::string> timestamps{"00:00", "01:00", "62:05"};
    for (size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(turns[i].timestamp, timestamps[i]);
        EXPECT_EQ(turns[i].speakerLabel, TranscriptTurn::speakerLabelFor(turns[i].speakerLocalID));
        EXPECT_FALSE(turns[i].isLive);
    }
    // This searches for the bare letters, so the first segment must not contain another word with
    // "um" in it, or the check would fail on correctly cleaned text.
    EXPECT_EQ(turns[0].text.find("um"), std::string::npos) << turns[0].text;
    // Only the displayed timestamp is rounded; the start in seconds keeps its fraction.
    EXPECT_DOUBLE_EQ(turns[2].startSec, 3725.2);
    EXPECT_EQ(statuses.front(), "Downloading transcription model (one-time, ~150 MB)…");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), std::optional<std::string>("Transcribing…")), statuses.end());
    EXPECT_EQ(state->processing().transcriptionStatus(), std::nullopt);
    EXPECT_EQ(state->processing().transcribingRecordingID(), std::nullopt);

    // Loaded once; "auto" reaches the recogniser as no language at all.
    state->settings().setTranscriptionLanguage(TranscriptionLanguage::automatic);
    // The status text depends on the offline setting: the first run announced a download, this one
    // a cached model. The recorded list is cleared before the run so that front() is this run's
    // first status and not the earlier one.
    state->settings().setOfflineMode(true);
    statuses.clear();
    EXPECT_TRUE(state->processing().transcribeRecording(id, file));
    EXPECT_EQ(statuses.front(), "Loading cached transcription model…");
    // With automatic language the same tier needs the model without the ".en" suffix, so changing
    // the language alone is enough to cause another load.
    EXPECT_EQ(engine->loaded.back(), "openai_whisper-tiny");
    EXPECT_EQ(engine->requestsSoFar().back().language, std::nullopt);
    state->settings().setOfflineMode(false);

    // A new tier loads its own model.
    state->settings().setTranscriptionTier(TranscriptionTier::balanced);
    state->processing().transcribeRecording(id, file);
    EXPECT_EQ(engine->loaded.back(), "openai_whisper-small");
}

TEST_F(AppStateProcessing, NoTurnWithoutTextIsStored)
{
    const auto file = recordingsFolder() / "call.wav";
    const auto id = recording(4, file);
    storeTranscript(id, {turn("a live line", 0, true)});
    // The "umm" segment becomes empty only after filler cleaning, so the setting has to be on for
    // that case. It also shows that the check for text comes after the cleaning: the raw segment
    // does have text.
    state->settings().setCleanFillerWords(true);
    // Empty, blank, nothing left once the fillers go, and a no-break space.
    engine->segments = {{0.0, 0.5, "", 1}, {0.5, 1.0, " \n\t", 1}, {1.2, 1.5, "First point.", 0.9},
        {1.5, 2.0, "umm", 0.9}, {2.0, 2.5, "\u00A0", 1}, {2.5, 3.0, "Bye.", 0.9}};

    EXPECT_TRUE(state->processing().transcribeRecording(id, file));
    const auto& turns = state->library().transcriptByRecording().at(id);
    std::vector<std::string> texts;
    for (const auto& turn : turns)
        texts.push_back(turn.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"First point.", "Bye."}));
    ASSERT_FALSE(turns.empty());
    // The first stored turn keeps its own start, 1.2 s, shown as 00:01. Dropping the two empty
    // segments ahead of it doesn't move it to 00:00.
    EXPECT_EQ(turns.front().timestamp, "00:01");
}

// Whether a turn has text is one rule on every path that makes, keeps or
// reads turns: the final pass, the live windows, an edit, the library file
// read at the next start, and the meeting page's count and speech.
TEST_F(AppStateProcessing, EveryPathTellsATurnWithTextTheSameWay)
{
    struct Case {
        std::string text;
        bool hasText;
    };
    const std::vector<Case> cases{
        {" \n\t", false},
        {"[BLANK_AUDIO]", false},
        {" [BLANK_AUDIO] [BLANK_AUDIO]\n", false},
        {"Hello there.", true},
        {"[BLANK_AUDIO] ok", true},
    };
    // Yields an empty list both when the recording has no transcript entry and when its entry
    // holds no turns, so the checks below accept either. The state is a parameter because the last
    // check reads a second one.
    const auto texts = [&](const platform::Uuid& id, const AppState& of) {
        std::vector<std::string> said;
        const auto& transcripts = of.library().transcriptByRecording();
        if (const auto it = transcripts.find(id); it != transcripts.end())
            for (const auto& turn : it->second)
                said.push_back(turn.text);
        return said;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // A turn that has text is kept word for word, marker included: "[BLANK_AUDIO] ok" is
        // stored as it stands and not shortened to "ok".
        const std::vector<std::string> kept = c.hasText ? std::vector<std::string>{c.text} : std::vector<std::string>{};

        // The final pass.
        const auto finalFile = recordingsFolder() / ("final-" + platform::Uuid::random().toString() + ".wav");
        // Each case and path gets a recording of its own, so a turn left by one path can't satisfy
        // the check of another. The names use random ids because the case texts hold line breaks
        // and brackets.
        const auto finalID = recording(2, finalFile);
        engine->segments = {{0.0, 1.0, c.text, 0.9}};
        EXPECT_TRUE(state->processing().transcribeRecording(finalID, finalFile));
        EXPECT_EQ(texts(finalID, *state), kept) << "the final pass";

        // A live window.
        const auto liveID = recording(2, recordingsFolder() / ("live-" + platform::Uuid::random().toString() + ".wav"));
        // Live segments go to the recording area directly, without the recogniser or the file, so
        // this path needs the rule applied on its own account.
        state->recording().applyLiveSegments({{0.0, 1.0, c.text, 0.9}}, liveID);
        EXPECT_EQ(texts(liveID, *state), kept) << "a live window";

        // An edit of a turn that said something.
        const auto editedID = recording(2, recordingsFolder() / ("edited-" + platform::Uuid::random().toString() + ".wav"));
        const auto edited = turn("Before the edit.");
        storeTranscript(editedID, {edited});
        state->library().updateTranscriptTurn(editedID, edited.id, c.text);
        // An edit that would leave the turn without text is refused as a whole: the earlier words
        // stay, and the turn is neither emptied nor removed.
        EXPECT_EQ(texts(editedID, *state), std::vector<std::string>{c.hasText ? c.text : "Before the edit."}) << "an edit";

        // A file written before the rule, read at the next start, and the page over it.
        const auto olderID = recording(2, recordingsFolder() / ("older-" + platform::Uuid::random().toString() + ".wav"));
        storeTranscript(olderID, {turn(c.text)});
        state->library().save();
        // The helper finishes the pending write before it loads, so the file holds this turn when
        // the second state reads it. The second state is separate from the first, and what it
        // holds came from the file.
        auto next = restarted();
        EXPECT_EQ(texts(olderID, *next), kept) << "the library file read again";
        // The page is given pointers into the second state, so it must not outlive it. Being
        // declared later in the same block, it is destroyed first.
        MeetingPageModel page;
        page.setLibrary(&next->library());
        page.setProcessing(&next->processing());
        page.setRecordingID(QString::fromStdString(olderID.toString()));
        EXPECT_EQ(page.turnCount(), c.hasText ? 1 : 0) << "the page's count";
        EXPECT_EQ(page.hasSpeech(), c.hasText) << "the page's speech";
        EXPECT_EQ(next->processing().hasUsableTranscript(olderID), c.hasText);
    }
}

// "Only silence" is said of audio that is silent; audio with sound that
// the model decoded no words from is told so, with what to try. The same on
// every path that refuses for want of words: the notes, Regenerate's new
// transcription and the follow-up e-mail.
TEST_F(AppStateProcessing, TheNoWordsRefusalIsChosenFromTheAudiosOwnLevel)
{
    const std::string notesSilence = "No usable transcript for this recording \u2014 only silence was detected. Try "
                                     "recording again with the microphone closer.";
    const std::string emailSilence
        = "No usable transcript \u2014 only silence was detected. A follow-up email needs real conversation content.";
    const std::string notesNoWords = "No usable transcript for this recording \u2014 its audio has sound, but the "
                                     "transcription model heard no words in it. Try another transcription model in "
                                     "Settings \u2192 Models, then press Regenerate.";
    const std::string emailNoWords = "No usable transcript \u2014 the recording's audio has sound, but the "
                                     "transcription model heard no words in it. Try another transcription model in "
                                     "Settings \u2192 Models, then press Regenerate.";
    // Makes three seconds of noise whose RMS is the given level. The top 24 bits of the seed,
    // divided by 2^24, give a value in [0, 1), which is stretched to [-1, 1). Uniform noise over
    // that range has an RMS of 1/√3, hence the factor √3. For level 0.0005 the peak is about
    // 0.00087. The fixed seed and the unsigned wraparound repeat the same samples on each run.
    const auto hiss = [](double level) {
        std::vector<float> samples(3 * 16000);
        uint32_t seed = 12345;
        for (auto& sample : samples) {
            seed = seed * 1664525u + 1013904223u;
            sample = static_cast<float>(level * std::sqrt(3.0) * (2.0 * (seed >> 8) / double(1u << 24) - 1.0));
        }
        return platform::AudioBuffer::mono(16000, std::move(samples));
    };
    struct Case {
        std::string name;
        platform::AudioBuffer audio;
        std::vector<TranscribedSegment> heard;
        // Expected: the refusals, none when words were heard.
        std::optional<std::string> notes;
        std::optional<std::string> email;
    };
    // The first and third cases hear nothing but the blank marker and differ only in the audio, so
    // the message can't be chosen from the recogniser's answer. The second has samples that are
    // not zero and no segments at all, and still counts as silence: the choice needs a level, not
    // a test for exact zeros.
    const std::vector<Case> cases{
        {"digital silence", platform::AudioBuffer::mono(16000, std::vector<float>(3 * 16000, 0.0f)),
            {{0.0, 1.0, "[BLANK_AUDIO]", 0.9}}, notesSilence, emailSilence},
        {"a quiet room's hiss", hiss(0.0005), {}, notesSilence, emailSilence},
        {"loud audio with no words", tone(3), {{0.0, 1.0, " [BLANK_AUDIO] ", 0.9}}, notesNoWords, emailNoWords},
        {"speech with words", tone(3), {{0.0, 1.0, "We ship the budget on Friday.", 0.9}}, std::nullopt, std::nullopt},
    };
    // Alerts with another beginning count as no refusal, so a different failure while notes or
    // e-mail are made doesn't upset the case with words. Notes and e-mail refusals share this
    // beginning and are told apart by the full comparison later.
    const auto refusedForWords = [&](const std::optional<std::string>& alert) -> std::optional<std::string> {
        return alert && alert->starts_with("No usable transcript") ? alert : std::nullopt;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = recordingsFolder() / ("level-" + platform::Uuid::random().toString() + ".wav");
        const auto id = recording(c.audio, file);
        engine->segments = c.heard;

        // Regenerate on a meeting never transcribed: the new transcription, then its notes step.
        state->sheets().setAlertMessage(std::nullopt);
        // The alert is cleared before each of the three requests. Otherwise the refusal left by
        // the previous one would pass for the answer of the next, since the notes text is expected
        // twice in a row.
        state->processing().requestNotesRegeneration(id);
        drain();
        EXPECT_EQ(refusedForWords(state->sheets().alertMessage()), c.notes) << "Regenerate";

        // The notes asked for again.
        state->sheets().setAlertMessage(std::nullopt);
        state->processing().enhanceNotes(id);
        drain();
        EXPECT_EQ(refusedForWords(state->sheets().alertMessage()), c.notes) << "the notes";

        // The follow-up e-mail of the selected meeting.
        state->sheets().setAlertMessage(std::nullopt);
        // The e-mail request takes no id and works on the selected meeting, so the selection has
        // to be made first.
        state->library().setActiveRecordingID(id);
        state->knowledge().draftFollowUpEmail();
        drain();
        EXPECT_EQ(refusedForWords(state->sheets().alertMessage()), c.email) << "the e-mail";
    }
}

TEST_F(AppStateProcessing, ThePromptJoinsTheGlossaryAndTheStartingEventsAttendees)
{
    struct Case {
        std::vector<std::string> glossary;
        std::optional<std::vector<std::string>> attendees;
        std::optional<std::string> prompt;
    };
    // Empty names are skipped, and an event without attendees gives the same result as no event.
    // Two names are joined with a comma before "and", just as three are. With neither terms nor
    // names there is no prompt at all, which differs from an empty string.
    const std::vector<Case> cases{
        {{}, std::nullopt, std::nullopt},
        {{}, std::vector<std::string>{}, std::nullopt},
        {{}, std::vector<std::string>{"Ana"}, "Meeting with Ana."},
        {{}, std::vector<std::string>{"Ana", "", "Ben"}, "Meeting with Ana, and Ben."},
        {{}, std::vector<std::string>{"Ana", "Ben", "Cleo"}, "Meeting with Ana, Ben, and Cleo."},
        {{"Kubernetes"}, std::nullopt, "Glossary: Kubernetes."},
        {{"Kubernetes"}, std::vector<std::string>{"Ana"}, "Glossary: Kubernetes. Meeting with Ana."},
    };
    for (const auto& c : cases) {
        const auto id = platform::Uuid::random();
        // The dictionary is replaced for each case because attendees' names are added to it.
        // Without this, names from an earlier case would turn up in the glossary part of the next
        // prompt.
        state->library().setPersonalDictionary(PersonalDictionary{c.glossary});
        if (c.attendees)
            state->recording().setRecordingEvent(id, test::meetingWith(*c.attendees));
        EXPECT_EQ(state->processing().transcriptionPrompt(id), c.prompt);
        // The names are in the stored dictionary after the call, yet the prompts expected above
        // mention them only in the meeting sentence and not in the glossary part.
        const auto& terms = state->library().personalDictionary().terms;
        for (const auto& name : c.attendees.value_or(std::vector<std::string>{})) {
            if (!name.empty()) {
                EXPECT_NE(std::find(terms.begin(), terms.end(), name), terms.end()) << name << " joins the glossary";
            }
        }
    }
}

TEST_F(AppStateProcessing, AUsableTranscriptSaysSomethingBesidesBlankAudio)
{
    struct Case {
        std::optional<std::vector<std::string>> texts;
        bool usable;
    };
    // One turn with words makes the whole transcript usable, whatever the others hold. A recording
    // without a transcript entry and one with an empty list are separate cases, since the first
    // must be answered without finding the id in the map.
    const std::vector<Case> cases{
        {std::nullopt, false},
        {std::vector<std::string>{}, false},
        {std::vector<std::string>{"  \n "}, false},
        {std::vector<std::string>{"[BLANK_AUDIO]", " [BLANK_AUDIO] \n", "[BLANK_AUDIO][BLANK_AUDIO]"}, false},
        {std::vector<std::string>{"[BLANK_AUDIO]", "Hello"}, true},
        {std::vector<std::string>{"[BLANK_AUDIO] ok"}, true},
    };
    for (const auto& c : cases) {
        const auto id = platform::Uuid::random();
        if (c.texts) {
            std::vector<TranscriptTurn> turns;
            for (const auto& text : *c.texts)
                turns.push_back(turn(text));
            storeTranscript(id, turns);
        }
        // The trace message checks for an empty list too, because front() on an empty vector is
        // undefined.
        EXPECT_EQ(state->processing().hasUsableTranscript(id), c.usable) << (c.texts && !c.texts->empty() ? c.texts->front() : "none");
    }
}

// The audio is deleted only if transcription succeeded, the words are usable, the library was
// saved and the file lies in the recordings folder. Each case after the first breaks one of these
// conditions and must keep its file.
TEST_F(AppStateProcessing, TranscribeOnlyDropsTheAudioOnlyWhenTheTranscriptIsSafe)
{
    struct Case {
        const char* name;
        std::vector<TranscribedSegment> segments;
        bool transcriptionFails;
        bool saveFails;
        bool outsideFolder;
        bool fileDeleted;
    };
    const std::vector<TranscribedSegment> speech{{0, 1.5, "We ship on Friday.", 0.9}};
    const std::vector<Case> cases{
        {"usable", speech, false, false, false, true},
        {"silence", {{0, 1.5, "[BLANK_AUDIO]", 0.9}}, false, false, false, false},
        {"failed transcription", speech, true, false, false, false},
        {"failed save", speech, false, true, false, false},
        {"outside the folder", speech, false, false, true, false},
    };
    std::atomic<bool> failSaves{false};
    // The hook stands in for the library write and can be made to throw. It is set before the
    // state is made again below, since the state from SetUp was built without it.
    libraryFileWrite = [&](LibraryEncoder& encoder, const LibrarySnapshot& snapshot, const fs::path& folder) {
        if (failSaves)
            throw std::runtime_error("disk full");
        LibraryWriter::writeFile(encoder, snapshot, folder);
    };
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    state->settings().setRecordingMode(RecordingMode::transcribeOnly);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = (c.outsideFolder ? folder / "elsewhere" : recordingsFolder()) / (std::string(c.name) + ".wav");
        const auto id = recording(2, file);
        // What was said live survives a failed transcription.
        storeTranscript(id, {turn("live words", 0, true)});
        engine->segments = c.segments;
        // The recogniser is shared by all cases, so its failure is set or cleared in each round; a
        // leftover "broken" would fail the cases that follow.
        engine->transcriptionFailure = c.transcriptionFails ? std::optional<std::string>("broken") : std::nullopt;
        failSaves = c.saveFails;

        state->processing().processRecording(id, file, RecordingMode::transcribeOnly);
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
        // Two waits are needed. The background job can end while the library write is still under
        // way, and the audio is dropped only once that write has succeeded.
        state->library().finishSavingLibrary();

        EXPECT_EQ(!fs::exists(file), c.fileDeleted);
        EXPECT_EQ(!state->library().recordingURLByDisplay().contains(id), c.fileDeleted) << "the entry follows the file";
        EXPECT_EQ(state->library().activeRecordingID(), id);
    }
    // Saves are allowed again and one more is made, so the file read below holds all five entries,
    // including the one whose own save failed. Four of them still have a sound file.
    failSaves = false;
    state->library().save();
    state->library().finishSavingLibrary();
    auto reader = makeState();
    reader->library().load();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return reader->library().allRecordings().size() == cases.size(); }));
    EXPECT_EQ(reader->library().recordingURLByDisplay().size(), cases.size() - 1) << "only the usable one lost its file";
}

TEST_F(AppStateProcessing, TranscribeOnlyDoesNotWaitForTheLibraryWriteBeforeDroppingTheAudio)
{
    struct Case {
        const char* name;
        bool saveFails;
    };
    // Library writes wait until released, then succeed or fail.
    std::atomic<bool> held{false};
    std::atomic<bool> failSaves{false};
    std::atomic<int> entered{0};
    std::atomic<int> finished{0};
    platform::CancellationToken release;
    libraryFileWrite = [&](LibraryEncoder& encoder, const LibrarySnapshot& snapshot, const fs::path& folder) {
        // Counts writes begun, while the other counter goes up after the hold and before any
        // failure. One begun and none finished therefore means that a write is being held at this
        // moment.
        ++entered;
        // Bounded, so that a GUI thread waiting for the write fails the
        // test instead of hanging it.
        if (held)
            release.waitFor(std::chrono::seconds(30));
        ++finished;
        if (failSaves)
            throw std::runtime_error("disk full");
        LibraryWriter::writeFile(encoder, snapshot, folder);
    };
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    engine->segments = {{0, 1.5, "We ship on Friday.", 0.9}};
    for (const auto& c : {Case{"written", false}, Case{"failed", true}}) {
        SCOPED_TRACE(c.name);
        const auto file = recordingsFolder() / (std::string(c.name) + ".wav");
        const auto id = recording(2, file);
        // Writes caused by setting up the recording are finished before the counters and the gate
        // are reset. What is counted afterwards comes from the processing alone, and no writer is
        // still waiting on the token about to be replaced.
        state->library().finishSavingLibrary();
        // Each round needs a fresh token, because one that was cancelled in the round before would
        // let the write through at once.
        release = platform::CancellationToken();
        entered = 0;
        finished = 0;
        held = true;
        failSaves = c.saveFails;

        state->processing().processRecording(id, file, RecordingMode::transcribeOnly);
        // The 40 s limit is longer than the 30 s hold on purpose. A step that blocked on the write
        // would get through when the hold runs out, and the check of finished writes below would
        // then report it.
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(40)));
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return entered >= 1; })) << "the save was handed to the writer";
        EXPECT_EQ(finished, 0) << "the processing's GUI-thread step returned while the library was being written";
        EXPECT_TRUE(fs::exists(file)) << "the audio waits for the save";
        // The entry gives up its file before the write has ended, so the snapshot being saved
        // already lacks it. The file itself is still there, and a failed save gives the entry its
        // file back, as checked below.
        EXPECT_FALSE(state->library().recordingURLByDisplay().contains(id));

        // The hold is lifted before the token is cancelled: the cancel wakes the write that is
        // waiting, and the cleared flag keeps later writes from stopping there.
        held = false;
        release.cancel();
        state->library().finishSavingLibrary();
        EXPECT_EQ(fs::exists(file), c.saveFails);
        EXPECT_EQ(state->library().recordingURLByDisplay().contains(id), c.saveFails) << "the entry follows the file";
        EXPECT_EQ(state->library().librarySaveError().has_value(), c.saveFails) << "a failed save is reported";
        failSaves = false;
    }
}

TEST_F(AppStateProcessing, ProcessingStoresTheTranscriptInTheLibraryFile)
{
    const auto file = recordingsFolder() / "saved.wav";
    const auto id = recording(3, file);
    engine->segments = {{0.0, 1.0, "[BLANK_AUDIO]", 0.9}};
    state->processing().processRecording(id, file, RecordingMode::saveRecording);
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    state->library().finishSavingLibrary();
    EXPECT_FALSE(state->processing().hasUsableTranscript(id));
    EXPECT_EQ(state->library().allRecordings().front().title, "Recording 9:05 AM") << "no title without a usable transcript";
    EXPECT_FALSE(state->library().notesByRecording().contains(id)) << "nor notes";

    auto reader = makeState();
    reader->library().load();
    // Loading is asynchronous, hence the wait. The blank segment leaves a transcript with no
    // turns, but it is still stored under the recording's id, and the reader finds that empty
    // entry.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return reader->library().transcriptByRecording().contains(id); }));
    EXPECT_EQ(reader->library().transcriptByRecording().at(id), state->library().transcriptByRecording().at(id));
    EXPECT_EQ(reader->library().recordingURLByDisplay().at(id), file);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(AppStateProcessing, ATypedTitleOutlastsProcessing)
{
    auto scripted = std::make_shared<test::ScriptedServer>();
    scripted->answers = {"Budget review"};
    server = scripted;
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    const auto file = recordingsFolder() / "standup.wav";
    const auto id = recording(3, file);
    // The typed title begins with the same word as the generated one. Telling the two apart by
    // that beginning would take this title for a generated one and replace it.
    state->library().renameRecording(QString::fromStdString(id.toString()), "Recording of the stand-up");
    engine->segments = {{0.0, 1.0, "We agreed to ship the budget review on Friday.", 0.9}};
    state->processing().processRecording(id, file, RecordingMode::saveRecording);
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    ASSERT_TRUE(state->processing().hasUsableTranscript(id));
    EXPECT_EQ(state->library().allRecordings().front().title, "Recording of the stand-up");
    // Requests for notes are allowed here; only the title prompt is ruled out.
    for (const auto& request : scripted->requestsSoFar())
        EXPECT_NE(request.prompt, "Suggest a title.") << "no title asked for";
}

TEST_F(AppStateProcessing, TitleAndNotesGoOnWhileTheGuiThreadIsBusy)
{
    auto scripted = std::make_shared<test::ScriptedServer>();
    // The answers are used in the order of the requests, so the title comes first and the notes
    // second.
    scripted->answers = {"Budget review", "### Decisions\n- Ship on Friday"};
    server = scripted;
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    const auto file = recordingsFolder() / "busy.wav";
    const auto id = recording(3, file);
    engine->segments = {{0.0, 1.0, "We agreed to ship the budget review on Friday.", 0.9}};
    state->processing().processRecording(id, file, RecordingMode::saveRecording);
    // The job needs the GUI thread until its transcript is stored and the
    // title asked for...
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->processing().renamingRecordingID() == id; }));

    // ...and from then on, with this thread turning no events, shows the
    // title for its while and asks for the notes all the same.
    ASSERT_TRUE(clock->waitForSleepers(1, std::chrono::seconds(10)));
    // The job shows the title for a while by sleeping on the test clock. The clock may move only
    // once the job is asleep, or the step would be over before the sleep began and the job would
    // never wake.
    clock->advance(std::chrono::milliseconds(600));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls against real time with plain sleeps. Turning the event loop here would give the job
    // the GUI thread and defeat the test. The deadline makes a stuck job fail the count below
    // instead of hanging.
    while (scripted->requestsSoFar().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(scripted->requestsSoFar().size(), 2u);
    EXPECT_EQ(scripted->requestsSoFar()[0].prompt, "Suggest a title.");

    // What they found arrives once the GUI thread turns again.
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    EXPECT_EQ(state->library().allRecordings().front().title, "Budget review");
    ASSERT_TRUE(state->library().notesByRecording().contains(id));
    EXPECT_EQ(state->library().notesByRecording().at(id).enhanced, "### Decisions\n- Ship on Friday");
    EXPECT_FALSE(state->processing().renamingRecordingID());
    EXPECT_FALSE(state->processing().isEnhancing());
    EXPECT_FALSE(state->sheets().alertMessage());
}

TEST_F(AppStateProcessing, DeletingARecordingRemovesItEverywhere)
{
    const auto file = recordingsFolder() / "gone.wav";
    const auto id = recording(1, file);
    const auto otherFile = recordingsFolder() / "kept.wav";
    // A second recording is there to show that deletion takes only what belongs to the given id.
    // It was inserted later and so stands ahead of the deleted one in the list.
    const auto other = recording(1, otherFile);
    storeTranscript(id, {turn("bye")});
    state->library().setNotesByRecording({{id, NotesContent{}}});
    state->knowledge().setChatByRecording({{id, {}}});
    state->library().setSpeakerNamesByRecording({{id, {{0, "Ana"}}}});
    state->library().setSpeakerConfidenceByRecording({{id, {{0, 0.8}}}});
    state->library().createFolder("Work", "folder", "blue");
    const auto folderID = state->library().folders().front().id;
    state->library().assignRecording(id, folderID);
    state->library().setActiveRecordingID(id);
    state->playback().setIsPlaying(true);
    state->playback().setCurrentPlaybackTime(12);

    state->library().deleteRecording(QString::fromStdString(id.toString()));

    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(otherFile));
    ASSERT_EQ(state->library().allRecordings().size(), 1u);
    EXPECT_EQ(state->library().allRecordings().front().id, other);
    EXPECT_FALSE(state->library().recordingURLByDisplay().contains(id));
    EXPECT_FALSE(state->library().transcriptByRecording().contains(id));
    EXPECT_FALSE(state->library().notesByRecording().contains(id));
    EXPECT_FALSE(state->knowledge().chatByRecording().contains(id));
    EXPECT_FALSE(state->library().speakerNamesByRecording().contains(id));
    EXPECT_FALSE(state->library().speakerConfidenceByRecording().contains(id));
    EXPECT_EQ(state->library().activeRecordingID(), std::nullopt);
    // Deleting the selected recording also clears the selection, stops playback and returns the
    // position to 0, so the player isn't left on a file that no longer exists.
    EXPECT_FALSE(state->playback().isPlaying());
    EXPECT_EQ(state->playback().currentPlaybackTime(), 0);
    // The test never calls save(), so the deletion has to reach the library file by itself; this
    // only waits for that write to end before another state reads it.
    state->library().finishSavingLibrary();

    auto reader = makeState();
    reader->library().load();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return reader->library().allRecordings().size() == 1; }));
    EXPECT_FALSE(reader->library().transcriptByRecording().contains(id));
    EXPECT_FALSE(reader->library().speakerNamesByRecording().contains(id));
    EXPECT_FALSE(reader->library().folderAssignments().contains(id)) << "nor its folder assignment";
    ASSERT_EQ(reader->library().folders().size(), 1u) << "the folder stays";
    EXPECT_EQ(reader->library().folders().front().id, folderID);
}

TEST_F(AppStateProcessing, DeletingNeverReachesOutsideTheRecordingsFolder)
{
    const auto outside = folder / "elsewhere" / "precious.wav";
    const auto id = recording(1, outside);
    const auto selected = recording(1, recordingsFolder() / "selected.wav");
    state->library().setActiveRecordingID(selected);
    state->playback().setIsPlaying(true);

    // The entry goes while its file outside the recordings folder stays on disk. Selection and
    // playback belong to another recording here, so neither may change.
    state->library().deleteRecording(id);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(state->library().recordingURLByDisplay().contains(id));
    EXPECT_EQ(state->library().activeRecordingID(), selected) << "another recording stays selected";
    EXPECT_TRUE(state->playback().isPlaying()) << "and keeps playing";

    // An entry without a file, or one whose file is gone, goes without a word.
    const auto missing = recording(1, recordingsFolder() / "missing.wav");
    fs::remove(recordingsFolder() / "missing.wav");
    state->library().deleteRecording(missing);
    // An id the library doesn't know is accepted and changes nothing. After the three deletions
    // only the selected recording is left.
    state->library().deleteRecording(platform::Uuid::random());
    EXPECT_EQ(state->library().allRecordings().size(), 1u);
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
}

// Processing with the real recogniser over tiny models whose decoder says
// only "<|0.00|><|0.00|>" over silence: a segment without text whose seek
// stands.
class AppStateProcessingOverSilence : public test::AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        // The tiny model is served under the name that the fast tier with English resolves to. The
        // settings made at the end of this method must match that name, or the state would ask for
        // a model that isn't there.
        quarlek::testsupport::TinyModelFolder::serve(engine->hub,
            quarlek::testsupport::TinyModelFolder::write(
                scratch.path() / "built", quarlek::testsupport::TinyModelFolder::scriptedDecoderMuteInSilence()),
            whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::english));
        whisper = engine;
        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        state->settings().setTranscriptionTier(TranscriptionTier::fast);
        state->settings().setTranscriptionLanguage(TranscriptionLanguage::english);
    }

    // Declared ahead of the engine because the engine's cache path is built from it. Members are
    // destroyed in reverse order, so the folder also outlasts the state and the engine that use
    // it.
    platform::testsupport::TemporaryFolder scratch;
    std::shared_ptr<test::TinyModelWhisper> engine = std::make_shared<test::TinyModelWhisper>(scratch.path() / "caches");
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateProcessingOverSilence, ASilentWindowLeavesNoTurnAndTheWindowsAfterItTheirText)
{
    // 2 s of silence, then 3 s of tone: the tiny decoder's script from 2 s
    // on, and again from 3.5 s.
    std::vector<float> samples(80000, 0.0f);
    for (size_t i = 32000; i < samples.size(); ++i)
        samples[i] = 0.8f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16000));
    const auto id = platform::Uuid::random();
    const auto file = recordingsFolder() / "quiet-start.wav";
    fs::create_directories(file.parent_path());
    platform::writeAudioFile(file, platform::AudioBuffer::mono(16000, samples), {"pcm_f32le"});
    addRecordedMeeting(*state, id, file);

    EXPECT_TRUE(state->processing().transcribeRecording(id, file));
    const auto& turns = state->library().transcriptByRecording().at(id);
    std::vector<std::pair<std::string, std::string>> said;
    for (const auto& turn : turns) {
        EXPECT_TRUE(turn.hasText()) << turn.timestamp;
        said.emplace_back(turn.timestamp, turn.text);
    }
    // No turn stands at 00:00, so the silent window left none. The script's second run begins at
    // 3.5 s and is stamped 00:04 by rounding to the nearest second. All four texts being present
    // shows that the windows after the silence were still decoded.
    EXPECT_EQ(said, (std::vector<std::pair<std::string, std::string>>{
                        {"00:02", "Hello world"}, {"00:03", "Hello"}, {"00:04", "Hello world"}, {"00:05", "Hello"}}));
}
