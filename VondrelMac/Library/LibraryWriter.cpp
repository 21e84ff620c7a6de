/*
 * Runs one worker thread that takes jobs from a single waiting slot. submit() fills the slot,
 * run() empties it and calls perform() and the report with the mutex released, and one condition
 * variable signals new work as well as finished work. The mutex guards the slot and the busy,
 * stopping and exiting flags.
 */
#include "VondrelMac/Library/LibraryWriter.h"

#include "VondrelMac/Library/LibraryFile.h"

namespace vondrel {

namespace fs = std::filesystem;

void LibraryWriter::writeFile(LibraryEncoder& encoder, const LibrarySnapshot& snapshot, const fs::path& folder)
{
    encoder.writeFile(snapshot, folder);
}

LibraryWriter::LibraryWriter(std::function<void(Outcome)> report, FileWrite write)
    : report_(std::move(report))
    , write_(std::move(write))
    , thread_([this] { run(); }, "Library writer")
{
}

LibraryWriter::~LibraryWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void LibraryWriter::submit(Job job)
{
    {
        std::lock_guard lock(mutex_);
        if (exiting_)
            return;
        // A replaced snapshot's pending set-aside is still owed.
        if (waiting_) {
            if (waiting_->setAsideFirst && waiting_->folder == job.folder)
                job.setAsideFirst = true;
            // A waiting job of 2 saves replaced by a new one of 1 is written once and reported as
            // 3.
            job.saves += waiting_->saves;
        }
        waiting_ = std::move(job);
    }
    changed_.notify_all();
}

void LibraryWriter::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ && !busy_; });
}

void LibraryWriter::finishForExit()
{
    std::unique_lock lock(mutex_);
    exiting_ = true;
    changed_.wait(lock, [this] { return !waiting_ && !busy_; });
}

void LibraryWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return waiting_ || stopping_; });
        // Waiting work goes before stopping: the thread ends only with an empty slot, so the
        // destructor's join covers the last job.
        if (!waiting_)
            return;
        Job job = std::move(*waiting_);
        waiting_.reset();
        // Set before unlocking, so that no waiter sees an empty slot and takes the writer for
        // idle.
        busy_ = true;
        lock.unlock();
        Outcome outcome = perform(job);
        // The snapshot's parts go before anyone hears it is written.
        job = {};
        // The lock is free here, so a report may call submit(); waitUntilIdle() would wait for
        // itself, as busy_ is still set.
        report_(std::move(outcome));
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

LibraryWriter::Outcome LibraryWriter::perform(const Job& job)
{
    Outcome outcome{job.folder, std::nullopt, std::nullopt, job.setAsideFirst, job.saves};
    try {
        const fs::path file = LibraryFile::location(job.folder);
        std::error_code ec;
        if (job.setAsideFirst && fs::exists(file, ec))
            outcome.setAsideAs = LibraryFile::setAside(job.folder, job.now);
        // Not reached when the move throws: the flag then stays set and nothing is written over
        // the file.
        outcome.setAsideStillDue = false;
        write_(encoder_, job.snapshot, job.folder);
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    return outcome;
}

} // namespace vondrel
