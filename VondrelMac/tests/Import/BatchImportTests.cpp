/*
 * Runs the batch import over small text files, with steps that record each request instead of
 * transcribing anything. A test fills the queue and starts a run in a task of its own, then turns
 * the Qt event loop until the run reaches the state it wants. To act in the middle of a run, a
 * test holds one file's transcription or notes request, waits until the run is stuck there,
 * cancels or replaces the queue, and releases it. What happened is then read from the log of
 * steps, the copies in the library, and the statuses and processing flag collected by the batch's
 * callbacks.
 */
#include "VondrelMac/Import/BatchImport.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Testing/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

using namespace vondrel;
namespace fs = std::filesystem;
using Status = BatchItem::Status;
using platform::Uuid;

namespace {

// Steps that record what the run asked, list entries by file name, and hold
// a transcription or a notes request of a file until the test releases it.
class RecordedSteps : public BatchImport::Steps {
public:
    explicit RecordedSteps(fs::path folder)
        : folder_(std::move(folder))
    {
    }

    fs::path recordingsFolder() override { return folder_; }
    // A fixed time keeps the run independent of the clock.
    std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); }
    // The first step to see an entry, and the one that ties its id to a file name. The other steps
    // look the name up with at(), so a request for an entry that was never listed throws instead
    // of passing unnoticed.
    void listEntry(const Uuid& id, const fs::path& copy, const std::string& fileName) override
    {
        std::lock_guard lock(mutex_);
        names_[id] = fileName;
        copies[fileName].push_back(copy);
        log.push_back("list " + fileName);
    }
    void save() override
    {
        std::lock_guard lock(mutex_);
        log.push_back("save");
    }
    bool hasUsableTranscript(const Uuid& id) override
    {
        std::lock_guard lock(mutex_);
        return !silent.contains(names_.at(id));
    }
    void finishEntry(const Uuid& id, bool usable, const std::optional<std::string>& whyNoNotes) override
    {
        std::lock_guard lock(mutex_);
        // Written out as one line, for instance "finish b.mp3 usable, no notes: Enhance failed:
        // overloaded", so that a test can compare the outcome along with the order.
        log.push_back("finish " + names_.at(id) + (usable ? " usable" : " unusable") + (whyNoNotes ? ", no notes: " + *whyNoNotes : ""));
    }
    void transcribe(const Uuid& id, const fs::path&) override { step("transcribe", id); }
    std::optional<std::string> generateNotes(const Uuid& id) override
    {
        // Must come before the lock: step takes the same mutex, which cannot be locked twice by
        // one thread.
        step("notes", id);
        std::lock_guard lock(mutex_);
        const auto refusal = refusals.find(names_.at(id));
        // An empty result stands for stored notes; a text is the reason they were not.
        return refusal == refusals.end() ? std::nullopt : std::optional(refusal->second);
    }

    // Holds `step` ("transcribe" or "notes") of the file until released.
    void hold(const std::string& step, const std::string& fileName)
    {
        std::lock_guard lock(mutex_);
        held_.insert(step + " " + fileName);
    }
    void release(const std::string& step, const std::string& fileName)
    {
        std::lock_guard lock(mutex_);
        held_.erase(step + " " + fileName);
        changed_.notify_all();
    }
    // True while the run is stuck in a held step, which tells a test that it may now act in the
    // middle of that file.
    bool isWaiting(const std::string& step, const std::string& fileName)
    {
        std::lock_guard lock(mutex_);
        return waiting_.contains(step + " " + fileName);
    }
    std::vector<std::string> logged()
    {
        std::lock_guard lock(mutex_);
        return log;
    }

    // Names of files whose transcript counts as unusable. Like the refusals, it is filled in
    // before a run starts.
    std::set<std::string> silent;
    // Why a file's notes are not stored; by file name.
    std::map<std::string, std::string> refusals;
    // A list for each name, so that a file listed twice would show.
    std::map<std::string, std::vector<fs::path>> copies;
    std::vector<std::string> log;

private:
    // Logs the request, then blocks for as long as its key, such as "transcribe 2.wav", is held. A
    // step nobody holds returns at once. Cancelling the task also ends the wait, and the step then
    // returns normally without throwing.
    void step(const std::string& name, const Uuid& id)
    {
        // A failed test's run is cancelled as it goes: let it go then too.
        const auto token = platform::currentCancellationToken();
        // Registered before the mutex is taken, because the callback takes it too. Locking there
        // keeps the wake-up from slipping in between the waiter's look at its condition and its
        // going to sleep.
        auto wake = token.onCancel([this] {
            std::lock_guard lock(mutex_);
            changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        const std::string key = name + " " + names_.at(id);
        log.push_back(key);
        waiting_.insert(key);
        changed_.wait(lock, [&] { return !held_.contains(key) || token.isCancelled(); });
        waiting_.erase(key);
    }

    fs::path folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Uuid, std::string> names_;
    std::set<std::string> held_;
    std::set<std::string> waiting_;
};

// Gives a test a source folder, a library folder, a batch and its recorded steps. The callbacks
// write to seen and processing, which are therefore declared before the batch.
class BatchImportTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::application<QApplication>(); }

    // Source files of the given names (subfolders allowed) in the folder.
    std::vector<fs::path> sources(const std::vector<std::string>& names)
    {
        std::vector<fs::path> files;
        for (const auto& name : names) {
            fs::create_directories((source / name).parent_path());
            std::ofstream(source / name) << "audio of " << name;
            files.push_back(source / name);
        }
        return files;
    }

    // Starts a run over the queue in a task of its own.
    platform::Task startRun(RecordedSteps& with)
    {
        const auto run = batch.start();
        return platform::Task([this, run, &with] { batch.run(run, with, &context); });
    }

    bool turnUntil(const std::function<bool()>& done) { return testsupport::turnEventLoopUntil(done); }

    // Waits for a run, turning the event loop its steps hop through.
    void finish(platform::Task& task)
    {
        ASSERT_TRUE(turnUntil([&] { return task.isFinished(); }));
        task.wait();
    }

    std::vector<Status> statuses() const
    {
        std::vector<Status> result;
        for (const auto& item : batch.queue())
            result.push_back(item.status);
        return result;
    }

    std::vector<std::optional<std::string>> messages() const
    {
        std::vector<std::optional<std::string>> result;
        for (const auto& item : batch.queue())
            result.push_back(item.errorMessage);
        return result;
    }

    platform::testsupport::TemporaryFolder source;
    platform::testsupport::TemporaryFolder library;
    QObject context;
    // Every status of every item as it changed, per file name.
    std::map<std::string, std::vector<Status>> seen;
    std::vector<bool> processing;
    // The first callback goes over the whole queue at each change and adds a status only where it
    // differs from the last one seen for that file. A change to one item therefore adds nothing to
    // the trails of the others.
    BatchImport batch{[this] {
                          for (const auto& item : batch.queue()) {
                              auto& trail = seen[item.fileName];
                              if (trail.empty() || trail.back() != item.status)
                                  trail.push_back(item.status);
                          }
                      },
        [this](bool value) { processing.push_back(value); }};
    RecordedSteps steps{library.path()};
};

TEST_F(BatchImportTest, EachFileIsCopiedListedTranscribedAndSummarisedInTurn)
{
    const auto files = sources({"a.wav", "b.mp3", "quiet.m4a"});
    // Three outcomes in one queue: notes stored, notes refused, and a transcript with nothing
    // usable in it.
    steps.silent = {"quiet.m4a"};
    steps.refusals = {{"b.mp3", "Enhance failed: overloaded"}};
    batch.replaceQueue(files);
    EXPECT_EQ(statuses(), std::vector<Status>(3, Status::pending));
    EXPECT_FALSE(batch.isFinished());

    auto task = startRun(steps);
    // Waits for the processing flag as well as the statuses, so the test does not count on the two
    // changing together.
    ASSERT_TRUE(turnUntil([&] { return batch.isFinished() && processing.back() == false; }));
    finish(task);

    const std::vector<Status> summarised = {Status::pending, Status::copying, Status::transcribing, Status::summarizing, Status::done};
    EXPECT_EQ(seen["a.wav"], summarised);
    // Refused notes do not fail the file: it passes through the same statuses as a.wav and ends
    // done. The reason goes to the finished entry, not to the item's error message.
    EXPECT_EQ(seen["b.mp3"], summarised);
    // Without a usable transcript the notes are never requested, so the summarizing status is
    // skipped. The reason logged for this file comes from the batch, not from the recorded steps.
    EXPECT_EQ(seen["quiet.m4a"], (std::vector<Status>{Status::pending, Status::copying, Status::transcribing, Status::done}));
    EXPECT_EQ(processing, (std::vector<bool>{true, false}));
    // Strictly one file after another; a save after each transcription and
    // after each file.
    EXPECT_EQ(steps.logged(), (std::vector<std::string>{"list a.wav", "transcribe a.wav", "save", "notes a.wav",
                                  "finish a.wav usable", "save", "list b.mp3", "transcribe b.mp3", "save", "notes b.mp3",
                                  "finish b.mp3 usable, no notes: Enhance failed: overloaded", "save", "list quiet.m4a",
                                  "transcribe quiet.m4a", "save", "finish quiet.m4a unusable, no notes: no usable transcript",
                                  "save"}));
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& item = batch.queue()[i];
        ASSERT_EQ(steps.copies[item.fileName].size(), 1U);
        EXPECT_EQ(steps.copies[item.fileName][0], library / item.fileName);
        EXPECT_EQ(platform::readFile(library / item.fileName), "audio of " + item.fileName);
        EXPECT_EQ(platform::readFile(files[i]), "audio of " + item.fileName) << "the source stays as it was";
        EXPECT_TRUE(item.recordingID.has_value());
        EXPECT_FALSE(item.errorMessage.has_value());
    }
}

TEST_F(BatchImportTest, FilesThatCannotBeCopiedFailAloneAndGetNoEntry)
{
    auto files = sources({"gone.wav", "kept.wav"});
    batch.replaceQueue(files);
    // Deleted after it was queued, so the failure comes when the run tries to copy it.
    fs::remove(files[0]);
    auto task = startRun(steps);
    ASSERT_TRUE(turnUntil([&] { return batch.isFinished(); }));
    finish(task);
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::error, Status::done}));
    EXPECT_EQ(messages(), (std::vector<std::optional<std::string>>{"Copy failed", std::nullopt}));
    EXPECT_FALSE(batch.queue()[0].recordingID.has_value());
    EXPECT_EQ(steps.copies.count("gone.wav"), 0U);

    // A recordings folder that cannot be made fails every file.
    std::ofstream(library / "blocked") << "a file where the folder should be";
    // The parent of this folder is a regular file, so the folder cannot be created.
    RecordedSteps blocked(library / "blocked" / "Recordings");
    batch.replaceQueue(sources({"one.wav", "two.wav"}));
    auto second = startRun(blocked);
    ASSERT_TRUE(turnUntil([&] { return batch.isFinished(); }));
    finish(second);
    EXPECT_EQ(messages(), (std::vector<std::optional<std::string>>{"Folder error", "Folder error"}));
    EXPECT_EQ(blocked.logged(), (std::vector<std::string>{"save", "save"})) << "nothing listed; each failure is saved as ended";
}

TEST_F(BatchImportTest, CancellingDuringTheSecondOfFiveFilesEndsTheQueue)
{
    batch.replaceQueue(sources({"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"}));
    // Held before the run starts, or the second file could be through before the cancel.
    steps.hold("transcribe", "2.wav");
    auto task = startRun(steps);
    ASSERT_TRUE(turnUntil([&] { return steps.isWaiting("transcribe", "2.wav"); }));

    batch.cancel();
    // Cancelling acts at once on the files not yet begun. The finished file keeps its status, and
    // the one being transcribed keeps its own until its step returns.
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::done, Status::transcribing, Status::error, Status::error, Status::error}));
    EXPECT_EQ(messages()[2], "Cancelled");
    // The flag drops with the cancel itself, ahead of the file still in progress.
    EXPECT_EQ(processing.back(), false);
    EXPECT_FALSE(batch.isFinished()) << "the second file is still being transcribed";

    steps.release("transcribe", "2.wav");
    ASSERT_TRUE(turnUntil([&] { return batch.isFinished(); }));
    finish(task);
    // Once released, the second file ends as cancelled too, although its transcription ran to the
    // end.
    EXPECT_EQ(messages(), (std::vector<std::optional<std::string>>{std::nullopt, "Cancelled", "Cancelled", "Cancelled", "Cancelled"}));
    const auto log = steps.logged();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string>{"transcribe 2.wav", "save"}))
        << "saved after its transcription, then no notes and no other file";
    EXPECT_EQ(processing.back(), false);
}

// Cancelling spares a file that has already been transcribed and is only waiting for its notes,
// unlike one cancelled during transcription. The file after it is cancelled before it is copied or
// listed.
TEST_F(BatchImportTest, AFileInItsNotesWhenCancelledStillEndsDone)
{
    batch.replaceQueue(sources({"1.wav", "2.wav"}));
    steps.hold("notes", "1.wav");
    auto task = startRun(steps);
    ASSERT_TRUE(turnUntil([&] { return steps.isWaiting("notes", "1.wav"); }));
    batch.cancel();
    steps.release("notes", "1.wav");
    ASSERT_TRUE(turnUntil([&] { return batch.isFinished(); }));
    finish(task);
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::done, Status::error}));
    EXPECT_EQ(steps.logged().back(), "save");
    EXPECT_EQ(steps.copies.count("2.wav"), 0U);
}

// Replaces the queue while a run is stuck in its first file, then starts a second run, so two runs
// are alive at once. The old one must not touch the new items, lower the flag or go on to its own
// second file.
TEST_F(BatchImportTest, ANewQueueBelongsToItsOwnRun)
{
    batch.replaceQueue(sources({"old-1.wav", "old-2.wav"}));
    steps.hold("transcribe", "old-1.wav");
    auto oldRun = startRun(steps);
    ASSERT_TRUE(turnUntil([&] { return steps.isWaiting("transcribe", "old-1.wav"); }));

    batch.replaceQueue(sources({"new-1.wav", "new-2.wav"}));
    // The new run is held as well, so that when the old one returns there is a queue in progress
    // that it could disturb.
    steps.hold("transcribe", "new-1.wav");
    auto newRun = startRun(steps);
    ASSERT_TRUE(turnUntil([&] { return steps.isWaiting("transcribe", "new-1.wav"); }));

    // The old run returns into a queue that is no longer its own.
    steps.release("transcribe", "old-1.wav");
    finish(oldRun);
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::transcribing, Status::pending}));
    EXPECT_FALSE(batch.queue()[0].errorMessage.has_value());
    // Still true after the old run has ended, because the new run is working.
    EXPECT_EQ(processing.back(), true);
    EXPECT_EQ(steps.copies.count("old-2.wav"), 0U);

    steps.release("transcribe", "new-1.wav");
    ASSERT_TRUE(turnUntil([&] { return batch.isFinished(); }));
    finish(newRun);
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::done, Status::done}));
    EXPECT_EQ(processing.back(), false);
}

TEST_F(BatchImportTest, OnlyAQueueOfFinishedItemsIsFinished)
{
    // An empty queue does not count as finished, although no item in it is unfinished.
    EXPECT_FALSE(batch.isFinished());
    batch.replaceQueue(sources({"a.wav", "b.wav"}));
    // No run has been started: cancelling alone ends the waiting items, and items ended by an
    // error count as finished.
    batch.cancel();
    EXPECT_TRUE(batch.isFinished());
    EXPECT_EQ(messages(), (std::vector<std::optional<std::string>>{"Cancelled", "Cancelled"}));

    // Emptied while a run still works: the run leaves the queue and the flag alone.
    batch.replaceQueue(sources({"c.wav"}));
    steps.hold("transcribe", "c.wav");
    auto task = startRun(steps);
    ASSERT_TRUE(turnUntil([&] { return steps.isWaiting("transcribe", "c.wav"); }));
    batch.clearQueue();
    EXPECT_TRUE(batch.queue().empty());
    EXPECT_FALSE(batch.isFinished());
    steps.release("transcribe", "c.wav");
    finish(task);
    EXPECT_TRUE(batch.queue().empty());
    EXPECT_EQ(processing.back(), false);
    // The transcription that was under way when the queue was emptied is still saved, and no notes
    // are requested after it.
    EXPECT_EQ(steps.logged().back(), "save");
}

// Pins the order and the names of the statuses in both directions, from case to text and back.
TEST(BatchItemStatus, RawValuesAreTheCaseNames)
{
    const std::vector<std::pair<Status, std::string>> cases = {{Status::pending, "pending"}, {Status::copying, "copying"},
        {Status::transcribing, "transcribing"}, {Status::summarizing, "summarizing"}, {Status::done, "done"}, {Status::error, "error"}};
    // Stops here when a case is added or removed, before the loop could index past the shorter
    // list.
    ASSERT_EQ(platform::allCases<Status>.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(platform::allCases<Status>[i], cases[i].first);
        EXPECT_EQ(rawValue(cases[i].first), cases[i].second);
        EXPECT_EQ(platform::fromRawValue<Status>(cases[i].second), cases[i].first);
    }
    // Names are matched by exact case, and an unknown one gives no value rather than a default.
    EXPECT_FALSE(platform::fromRawValue<Status>("Done").has_value());
}

} // namespace
