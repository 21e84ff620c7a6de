#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Quarlek/Testing/TinyModelFolder.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelMac/Import/BatchItem.h"
#include "VondrelMac/tests/Diarization/TinyDiarizerHub.h"
#include "VondrelMac/tests/State/TinyModelWhisper.h"

#include <QUrl>

#include <condition_variable>

using namespace vondrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The tiny recogniser, holding one file back while the test says so.
class HeldTinyWhisper : public test::TinyModelWhisper {
public:
    using TinyModelWhisper::TinyModelWhisper;

    std::vector<TranscribedSegment> transcribe(const fs::path& file, const std::optional<std::string>& prompt,
        const std::optional<std::string>& language) override
    {
        {
            std::unique_lock lock(gate_);
            opened_.wait(lock, [&] { return file.filename() != held_; });
        }
        return TinyModelWhisper::transcribe(file, prompt, language);
    }
    void hold(fs::path name)
    {
        std::lock_guard lock(gate_);
        held_ = std::move(name);
    }
    void release()
    {
        std::lock_guard lock(gate_);
        held_.clear();
        opened_.notify_all();
    }

private:
    std::mutex gate_;
    std::condition_variable opened_;
    fs::path held_;
};

} // namespace

// Imports through the application state with the program's recogniser and
// neural diarizer on tiny models from loopback hubs, and notes from a
// loopback Anthropic API.
class ImportEndToEnd : public test::AppStateTest {
protected:
    // Each file at a pitch of its own: the same sound again would be the
    // same file to an import.
    fs::path tone(const fs::path& file, platform::AudioEncoding encoding, double seconds = 3.0)
    {
        fs::create_directories(file.parent_path());
        platform::writeAudioFile(file, platform::testsupport::tone(440 + 10 * ++tones_, seconds, 16000), std::move(encoding));
        return file;
    }
    int tones_ = 0;

    bool idle() { return state->waitForBackgroundWork(60s); }

    // Every import so far has its transcript from the recogniser and its notes.
    void expectProcessed(const std::vector<std::string>& titles)
    {
        for (const auto& title : titles) {
            SCOPED_TRACE(title);
            const auto& recordings = state->library().allRecordings();
            const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.title == title; });
            ASSERT_NE(entry, recordings.end());
            EXPECT_EQ(entry->source, RecordingSource::upload);
            ASSERT_TRUE(state->library().transcriptByRecording().contains(entry->id));
            const auto& turns = state->library().transcriptByRecording().at(entry->id);
            ASSERT_FALSE(turns.empty());
            EXPECT_EQ(turns[0].text, "Hello world");
            EXPECT_EQ(turns[0].speakerLabel, "Speaker 1");
            ASSERT_TRUE(state->library().notesByRecording().contains(entry->id));
            EXPECT_EQ(state->library().notesByRecording().at(entry->id).enhanced, "## Imported\n- Hello world");
        }
    }

    std::unique_ptr<AppState> state;
};

TEST_F(ImportEndToEnd, AChosenFileADropOfTwoAndAFolderOfFiveAreTranscribedAndGivenNotes)
{
    test::TinyDiarizerHub diarizerModels;
    platform::testsupport::TemporaryFolder build;
    test::AnthropicStandIn api;
    api.reply({200, test::AnthropicStandIn::textReply("## Imported\n- Hello world")});
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-test";
    auto recogniser = std::make_shared<HeldTinyWhisper>(diarizerModels.data.path() / "caches");
    whisper = recogniser;
    zerrantDiarizer = std::make_shared<ZerrantDiarizer>();
    state = makeState();
    quarlek::testsupport::TinyModelFolder::serve(recogniser->hub,
        quarlek::testsupport::TinyModelFolder::write(build.path() / "whisper", quarlek::testsupport::TinyModelFolder::scriptedDecoder()),
        whisperModelName(state->settings().transcriptionTier(), state->settings().transcriptionLanguage()));
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    const fs::path sources = folder / "Sources";

    state->processing().importAudioFile(tone(sources / "client_call.m4a", {"aac", 0, "ipod"}));
    ASSERT_TRUE(idle());
    expectProcessed({"client call"});
    EXPECT_EQ(state->library().activeRecordingID(), state->library().allRecordings().front().id);

    // The second file waits until the first has its notes: one notes
    // request runs at a time and a second one is dropped.
    recogniser->hold("design-review.mp3");
    state->processing().importDroppedFiles(QVariantList{QUrl::fromLocalFile(QString::fromStdString(tone(sources / "standup.wav", {"pcm_s16le", 0, "wav"}).string())),
        QUrl::fromLocalFile(QString::fromStdString(tone(sources / "design-review.mp3", {"libmp3lame", 0, "mp3"}).string()))});
    const auto standup = state->library().allRecordings().at(1).id;
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->library().notesByRecording().contains(standup); }, 60s));
    recogniser->release();
    ASSERT_TRUE(idle());
    expectProcessed({"standup", "design-review"});

    const auto selected = state->library().activeRecordingID();
    tone(sources / "Batch" / "take 10.flac", {"flac", 0, "flac"});
    tone(sources / "Batch" / "Take 2.ogg", {"libvorbis", 0, "ogg"});
    tone(sources / "Batch" / "take 1.wav", {"pcm_s16le", 0, "wav"});
    tone(sources / "Batch" / "more" / "take 3.mp3", {"libmp3lame", 0, "mp3"});
    tone(sources / "Batch" / "take 4.m4a", {"aac", 0, "ipod"});
    state->processing().importAudioFolder(sources / "Batch");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->processing().isBatchProcessing(); }, 120s));
    ASSERT_TRUE(idle());

    std::vector<std::string> queued;
    for (const auto& item : state->processing().batchQueue()) {
        queued.push_back(item.fileName);
        EXPECT_EQ(item.status, BatchItem::Status::done) << item.fileName;
    }
    EXPECT_EQ(queued, (std::vector<std::string>{"take 1.wav", "Take 2.ogg", "take 3.mp3", "take 4.m4a", "take 10.flac"}));
    EXPECT_TRUE(state->processing().isBatchFinished());
    EXPECT_TRUE(state->processing().showBatchProgress());
    EXPECT_EQ(state->library().activeRecordingID(), selected);
    expectProcessed({"take 1", "Take 2", "take 3", "take 4", "take 10"});
    std::vector<std::string> order;
    for (const auto& request : recogniser->requestsSoFar())
        order.push_back(request.file.filename().string());
    EXPECT_EQ(std::vector<std::string>(order.end() - 5, order.end()), queued) << "one file after another";
    EXPECT_EQ(state->library().allRecordings().size(), 8U);
    EXPECT_FALSE(state->sheets().alertMessage()) << *state->sheets().alertMessage();
}
