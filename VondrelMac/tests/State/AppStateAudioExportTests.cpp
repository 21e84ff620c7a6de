#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelMac/Environment/OpenPanel.h"

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;

class AppStateAudioExport : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        openPanel = folders;
    }

    // The open meeting titled `title` with its audio `bytes` in a file of
    // the recordings folder named `fileName`.
    std::unique_ptr<AppState> stateWithAudio(const std::string& title, const std::string& bytes,
        const std::string& fileName = "meeting.wav")
    {
        auto state = makeState();
        const auto entry = meetingEntry(title);
        addMeeting(*state, entry, {});
        audio = recordingsFolder() / fileName;
        platform::writeFileAtomically(audio, bytes);
        auto urls = state->library().recordingURLByDisplay();
        urls[entry.id] = audio;
        state->library().setRecordingURLByDisplay(std::move(urls));
        state->library().setActiveRecordingID(entry.id);
        return state;
    }

    // Exports and waits for the copy to finish; the alert's text after it.
    std::string exported(AppState& state)
    {
        state.sheets().setAlertMessage(std::nullopt);
        state.knowledge().exportAudio();
        EXPECT_TRUE(state.waitForBackgroundWork(std::chrono::seconds(20)));
        testsupport::turnEventLoopUntil([&] { return state.sheets().alertMessage().has_value(); });
        return state.sheets().alertMessage().value_or("");
    }

    std::shared_ptr<ScriptedOpenPanel> folders = std::make_shared<ScriptedOpenPanel>();
    fs::path audio;
};

TEST_F(AppStateAudioExport, TheAudioIsCopiedIntoThePickedFolderUnderTheMeetingsTitle)
{
    const std::string bytes = std::string("RIFF\0\0\0\0WAVE", 12) + std::string(3 << 20, '\x7f');
    auto state = stateWithAudio("Q3/Q4: plan", bytes);
    const fs::path target = folder / "Exports";
    fs::create_directories(target);
    folders->answers = {{target}, {target}};

    EXPECT_EQ(exported(*state), "Exported audio to Q3-Q4- plan.wav");
    EXPECT_TRUE(state->sheets().alertIsNotice());
    ASSERT_EQ(folders->requests.size(), 1u);
    EXPECT_TRUE(folders->requests[0].chooseFolder);
    EXPECT_EQ(folders->requests[0].title, "Export Audio");
    EXPECT_EQ(platform::readFile(target / "Q3-Q4- plan.wav"), bytes);
    EXPECT_EQ(platform::readFile(audio), bytes) << "the meeting keeps its own file";

    // A second export never replaces the first.
    EXPECT_EQ(exported(*state), "Exported audio to Q3-Q4- plan 2.wav");
    EXPECT_EQ(platform::readFile(target / "Q3-Q4- plan 2.wav"), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 2) << "nothing else is left";
}

TEST_F(AppStateAudioExport, ACancelledPickerWritesNothing)
{
    auto state = stateWithAudio("Standup", "RIFF");
    state->knowledge().exportAudio();
    EXPECT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    EXPECT_EQ(folders->requests.size(), 1u);
    EXPECT_FALSE(state->sheets().alertMessage());
}

TEST_F(AppStateAudioExport, AGoneFileOrAFolderThatCannotBeWrittenIsToldAndNothingIsWritten)
{
    struct Case {
        const char* name;
        bool removeAudio;
        bool folderIsAFile;
        std::string alert;
        bool asksForAFolder;
    };
    const std::vector<Case> cases{
        {"the audio file is gone", true, false, "The audio file of \u201CStandup\u201D is gone: ", false},
        {"the folder cannot be written", false, true, "Audio export failed: the folder ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folders->requests.clear();
        auto state = stateWithAudio("Standup", "RIFF");
        const fs::path target = folder / "plain";
        platform::writeFileAtomically(target, "not a folder");
        folders->answers = {{c.folderIsAFile ? target : folder.path()}};
        if (c.removeAudio)
            fs::remove(audio);
        const std::string alert = exported(*state);
        EXPECT_EQ(alert.rfind(c.alert, 0), 0u) << alert;
        EXPECT_NE(alert.find(c.removeAudio ? audio.string() : target.string()), std::string::npos) << alert;
        EXPECT_FALSE(state->sheets().alertIsNotice());
        EXPECT_EQ(folders->requests.size(), c.asksForAFolder ? 1u : 0u);
        EXPECT_FALSE(fs::exists(folder / "Standup.wav"));
        EXPECT_EQ(platform::readFile(target), "not a folder");
    }
}
