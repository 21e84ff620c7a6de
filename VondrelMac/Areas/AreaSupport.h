#pragma once

// What the state's area objects share: the environment they are built on,
// the background work they start, and the window's alert. Each area keeps
// its values and operations to itself; it reaches another area only through
// what that area offers publicly or through the wiring AppState does.

#include "Platform/Concurrency/Task.h"
#include "VondrelMac/Areas/Problem.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
class Logger;
}

namespace vondrel {

class BackgroundTasks;
struct AppStateEnvironment;

struct AreaServices {
    AppStateEnvironment& environment;
    BackgroundTasks& background;
    // Shows a message to the user (none clears it).
    std::function<void(std::optional<std::string>)> alert;
    // Tells the user that something they asked for is done.
    std::function<void(std::string)> notice;
    // Tells a problem as an alert or in the quiet notice, as it says who waits on it.
    std::function<void(Problem)> tell;
    // The causes of the notice that begin so are mended.
    std::function<void(std::string_view)> mend;
};

namespace areas {

// The log category every area of the state writes under.
const platform::Logger& logger();

// Stores a published value and announces it when it changed.
template <typename Owner, typename T, typename Signal>
void assign(Owner* owner, T& member, T value, Signal signal)
{
    if (member == value)
        return;
    member = std::move(value);
    emit(owner->*signal)();
}

// Cancels a task without waiting for it here; the background work reaps it.
void cancelTask(platform::Task& member, BackgroundTasks& background);

// Cancels the task in `member` (without waiting) and runs `operation` in a
// new one, kept there. The operation runs off the GUI thread and reaches its
// owner through the pointer, which is null once the owner is gone.
void replaceTask(platform::Task& member, BackgroundTasks& background, std::function<void()> operation);

template <typename Owner>
void replaceTask(platform::Task& member, BackgroundTasks& background, Owner* owner,
    std::function<void(QPointer<Owner>)> operation)
{
    replaceTask(member, background, [operation = std::move(operation), pointer = QPointer<Owner>(owner)] {
        operation(pointer);
    });
}

} // namespace areas
} // namespace vondrel
