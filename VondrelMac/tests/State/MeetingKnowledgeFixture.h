#pragma once

// Shared by the tests of the meeting features that read the library and ask
// the text model: chat, recipes, search, e-mail and exports.

#include "VondrelMac/tests/State/AppStateFixture.h"
#include "VondrelMac/tests/State/CapturedURLOpener.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondrel::test {

inline RecordingDisplay meetingEntry(const std::string& title, double secondsSinceReferenceDate = 762707100)
{
    return {platform::Uuid::random(), title, RecordingSource::macSystem, "9:05 AM", "12m 30s", std::nullopt, {"H"},
        platform::dateFromSecondsSinceReferenceDate(secondsSinceReferenceDate)};
}

// What a request to the local model says when no model was activated and
// the server is stopped.
inline std::string noLocalModelText()
{
    return "No local model is active: activate one in the Model Hub.";
}

inline TranscriptTurn spokenTurn(int64_t speaker, const std::string& timestamp, const std::string& text)
{
    return {platform::Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker, timestamp, 0, text, false};
}

// The local model server as a scripted text model: it answers every prompt
// with `answer` (or throws `failure`) and keeps what it was asked. With
// `holdAnswers` set, each generation waits until release() lets it go, or
// until its task is cancelled (a quit), which it ends with CancellationError.
class ScriptedModel : public FakeServer {
public:
    struct Call {
        std::string system;
        std::string prompt;
        int maxTokens;
    };

    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override
    {
        const Call call{system, prompt, maxTokens};
        const auto token = platform::currentCancellationToken();
        auto wake = token.onCancel([this] {
            std::lock_guard lock(mutex);
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        calls.push_back(call);
        changed.notify_all();
        changed.wait(lock, [&] { return !holdAnswers || released > 0 || token.isCancelled(); });
        if (holdAnswers && released == 0)
            throw platform::CancellationError();
        if (holdAnswers)
            --released;
        if (failure)
            throw std::runtime_error(*failure);
        return answer ? answer(call) : std::string();
    }

    void release()
    {
        std::lock_guard lock(mutex);
        ++released;
        changed.notify_all();
    }
    // Holds every answer from now on, each until release() lets it go.
    void holdAll()
    {
        std::lock_guard lock(mutex);
        holdAnswers = true;
        released = 0;
    }
    // Lets every held answer go, and those that follow.
    void releaseAll()
    {
        std::lock_guard lock(mutex);
        holdAnswers = false;
        released = 0;
        changed.notify_all();
    }

    // Waits (turning the GUI thread's events) until `count` prompts arrived.
    bool waitForCalls(size_t count)
    {
        return testsupport::turnEventLoopUntil([&] { return callsSoFar().size() >= count; });
    }

    std::vector<Call> callsSoFar() const
    {
        std::lock_guard lock(mutex);
        return calls;
    }

    std::function<std::string(const Call&)> answer;
    std::optional<std::string> failure;
    bool holdAnswers = false;

private:
    std::condition_variable changed;
    std::vector<Call> calls;
    int released = 0;
};

// Answers the save panel from a script: the next location (none cancels),
// and keeps every request.
class ScriptedSavePanel : public SavePanel {
public:
    std::optional<std::filesystem::path> choose(const Request& request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::optional<std::filesystem::path> answer;
    std::vector<Request> requests;
};

// A state whose text model is the scripted one, running as the local model.
class MeetingKnowledgeTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        server = model;
        savePanel = panel;
        urlOpener = mailClient;
    }

    std::unique_ptr<AppState> makeStateWithModel()
    {
        auto state = makeState();
        state->settings().setAISummaryModel(AISummaryModel::localBest);
        model->start("scripted", "/models/scripted.gguf", 4096, 0);
        return state;
    }

    // Puts one recording with turns, names and notes into the library.
    void addMeeting(AppState& state, const RecordingDisplay& entry, std::vector<TranscriptTurn> turns,
        SpeakerMap<std::string> names = {}, std::optional<NotesContent> notes = std::nullopt)
    {
        auto recordings = state.library().allRecordings();
        recordings.push_back(entry);
        state.library().setAllRecordings(std::move(recordings));
        auto transcripts = state.library().transcriptByRecording();
        transcripts[entry.id] = std::move(turns);
        state.library().setTranscriptByRecording(std::move(transcripts));
        auto allNames = state.library().speakerNamesByRecording();
        if (!names.empty())
            allNames[entry.id] = std::move(names);
        state.library().setSpeakerNamesByRecording(std::move(allNames));
        if (notes) {
            auto allNotes = state.library().notesByRecording();
            allNotes[entry.id] = *notes;
            state.library().setNotesByRecording(std::move(allNotes));
        }
    }

    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    std::shared_ptr<ScriptedSavePanel> panel = std::make_shared<ScriptedSavePanel>();
    std::shared_ptr<CapturedURLOpener> mailClient = std::make_shared<CapturedURLOpener>();
};

} // namespace vondrel::test
