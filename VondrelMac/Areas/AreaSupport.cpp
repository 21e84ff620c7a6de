/*
 * Cancels and replaces the tasks kept in the areas' members without blocking the caller, by
 * leaving the join to the background work.
 */
#include "VondrelMac/Areas/AreaSupport.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "VondrelCore/Threading/BackgroundTasks.h"

#include <memory>

namespace vondrel::areas {

const platform::Logger& logger()
{
    static const platform::Logger value(logSubsystem, "AppState");
    return value;
}

void cancelTask(platform::Task& member, BackgroundTasks& background)
{
    if (!member.isValid())
        return;
    member.cancel();
    // Shared ownership keeps the closure copyable while the task lives on until its join returns.
    auto ended = std::make_shared<platform::Task>(std::move(member));
    member = {};
    const std::string name = "Ending " + ended->name();
    background.start(name, [ended] { ended->join(); });
}

void replaceTask(platform::Task& member, BackgroundTasks& background, std::function<void()> operation)
{
    cancelTask(member, background);
    member = platform::Task(
        [operation = std::move(operation)] {
            try {
                // Cancellation is the normal end of a replaced task; other exceptions still leave
                // the operation.
                operation();
            } catch (const platform::CancellationError&) {
            }
        },
        "Replaceable task");
}

} // namespace vondrel::areas
