/*
 * Drives the library cards through the program's state and a scripted text model whose answers the
 * test times. localServer() works without the program's state; the calls that touch that state
 * need attach() first, as state_ starts null. A title test runs useHeldTitleModel(),
 * suggestTitle(), releaseTitle() and finishBackgroundWork() in that order. The model is shared
 * with the threads that generate, so a mutex guards its title, request count and holding flag.
 */
#include "VondrelMac/tests/qml/RecordingCardTestSupport.h"

#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Records/LibraryContents.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/tests/State/AppStateFixture.h"

#include <algorithm>
#include <utility>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vondrel {

using platform::Uuid;

namespace {

Uuid uuidOf(const QString& id)
{
    // value() throws on text that is not a UUID, so a wrong id fails loudly rather than matching
    // no recording.
    return Uuid::fromString(id.toStdString()).value();
}

} // namespace

// A local model that answers every prompt with one title; while it holds,
// each generation waits until the test opens it.
class HeldTitleModel : public test::FakeServer {
public:
    // The prompt is ignored. The request is counted before the wait, so titleRequests() sees one
    // that is still held. The wait lets go of gate_, which leaves hold(), open() and requests()
    // free to run meanwhile, and title_ is read only once it ends.
    std::string generate(const std::string&, const std::string&, int) override
    {
        std::unique_lock lock(gate_);
        ++requests_;
        changed_.wait(lock, [&] { return !holding_; });
        return title_;
    }
    void hold(std::string title)
    {
        std::lock_guard lock(gate_);
        holding_ = true;
        title_ = std::move(title);
    }
    void open()
    {
        std::lock_guard lock(gate_);
        holding_ = false;
        // Every waiting generation is let go, not just one; those that arrive later find holding_
        // false and do not wait.
        changed_.notify_all();
    }
    int requests() const
    {
        std::lock_guard lock(gate_);
        return requests_;
    }
    void forgetRequests()
    {
        std::lock_guard lock(gate_);
        requests_ = 0;
    }

private:
    // Mutable so that requests() can lock it while const.
    mutable std::mutex gate_;
    std::condition_variable changed_;
    bool holding_ = false;
    std::string title_;
    int requests_ = 0;
};

RecordingCardTestSupport::RecordingCardTestSupport(QObject* parent)
    : QObject(parent)
    , model_(std::make_shared<HeldTitleModel>())
{
}

// A generation still held would keep a background thread waiting.
RecordingCardTestSupport::~RecordingCardTestSupport()
{
    model_->open();
}

std::shared_ptr<LocalInferenceServer> RecordingCardTestSupport::localServer() const
{
    return model_;
}

void RecordingCardTestSupport::setSource(const QString& id, const QString& source)
{
    auto recordings = state_->library().allRecordings();
    const auto uuid = uuidOf(id);
    // The list is copied, changed and handed back whole. An id that is not listed leaves it as it
    // was.
    for (auto& recording : recordings)
        if (recording.id == uuid)
            recording.source = platform::fromRawValue<RecordingSource>(source.toStdString()).value();
    state_->library().setAllRecordings(std::move(recordings));
}

void RecordingCardTestSupport::setRenaming(const QString& id)
{
    // No value() here: text that is no UUID clears the mark instead of throwing.
    state_->processing().setRenamingRecordingID(Uuid::fromString(id.toStdString()));
}

void RecordingCardTestSupport::setSummarizing(const QString& id)
{
    state_->processing().setSummarizingRecordingID(Uuid::fromString(id.toStdString()));
}

void RecordingCardTestSupport::useHeldTitleModel(const QString& title)
{
    // Holding starts before the server does, so no request is answered early.
    model_->hold(title.toStdString());
    model_->forgetRequests();
    // Kept in its raw form for reset() to put back.
    previousModel_ = state_->settings().aiSummaryModelRaw();
    state_->settings().setAISummaryModel(AISummaryModel::localBest);
    model_->start("scripted", "/models/scripted.gguf", 4096, 0);
}

void RecordingCardTestSupport::suggestTitle(const QString& id)
{
    state_->processing().suggestTitle(uuidOf(id));
}

void RecordingCardTestSupport::releaseTitle()
{
    model_->open();
}

int RecordingCardTestSupport::titleRequests() const
{
    return model_->requests();
}

bool RecordingCardTestSupport::finishBackgroundWork()
{
    return state_->waitForBackgroundWork(std::chrono::seconds(10));
}

void RecordingCardTestSupport::saveLibrary()
{
    state_->library().save();
    state_->library().finishSavingLibrary();
}

QString RecordingCardTestSupport::titleInLibraryFile(const QString& id) const
{
    auto& library = state_->library();
    // Without this wait the file could still hold the title from before the last save.
    library.finishSavingLibrary();
    const auto contents = LibraryFile::read(library.recordingsDirectory());
    if (!contents)
        return {};
    const auto uuid = uuidOf(id);
    const auto found = std::find_if(contents->recordings.begin(), contents->recordings.end(),
        [&](const RecordingDisplay& recording) { return recording.id == uuid; });
    return found == contents->recordings.end() ? QString() : QString::fromStdString(found->title);
}

void RecordingCardTestSupport::reset()
{
    // Suggestions still held answer now, and are waited for.
    model_->open();
    // Needs the open() above: a held generation would use up the ten seconds. The model is stopped
    // only after this wait.
    finishBackgroundWork();
    model_->stopServer();
    // Empty when useHeldTitleModel() has not run since the last reset; the setting is then left
    // alone. exchange empties it, so a second reset does not write it again.
    if (!previousModel_.isEmpty())
        state_->settings().setAISummaryModelRaw(std::exchange(previousModel_, QString()));
    state_->processing().setRenamingRecordingID(std::nullopt);
    state_->processing().setSummarizingRecordingID(std::nullopt);
}

} // namespace vondrel
