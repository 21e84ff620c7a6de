#include "VondrelCore/Threading/BackgroundTasks.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace vondrel {

namespace {
const platform::Logger& tasksLogger()
{
    static const platform::Logger value(logSubsystem, "Tasks");
    return value;
}
} // namespace

BackgroundTasks::~BackgroundTasks()
{
    cancelAll();
}

void BackgroundTasks::start(std::string name, std::function<void()> body)
{
    reap();
    std::lock_guard lock(mutex_);
    if (closed_) {
        tasksLogger().debug(name, " not started: the owner is shutting down");
        return;
    }
    tasks_.emplace_back(
        [body = std::move(body), name] {
            try {
                body();
            } catch (const platform::CancellationError&) {
            } catch (const std::exception& error) {
                tasksLogger().error(name, " failed: ", error.what());
            }
        },
        name);
}

void BackgroundTasks::cancelAll()
{
    std::list<platform::Task> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        task.cancel();
    for (auto& task : tasks)
        task.join();
}

void BackgroundTasks::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    cancelAll();
}

size_t BackgroundTasks::running()
{
    reap();
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

bool BackgroundTasks::waitUntilIdle(std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (running() == 0) {
            // Let the results the tasks queued for this thread arrive.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(1);
    }
    return false;
}

void BackgroundTasks::reap()
{
    std::list<platform::Task> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            if (it->isFinished()) {
                finished.splice(finished.end(), tasks_, it++);
            } else {
                ++it;
            }
        }
    }
    for (auto& task : finished)
        task.join();
}

} // namespace vondrel
