#pragma once

#include <functional>

class QObject;

namespace vondrel {

// Runs `work` on the Qt GUI thread, queued behind what is already waiting
// there (even when called from that thread). Background work uses this to
// report to AppState and view models, which live on that thread only.
void runOnMainThread(std::function<void()> work);

// As above, but dropped when `context` is destroyed before it runs.
void runOnMainThread(QObject* context, std::function<void()> work);

// True on the Qt GUI thread.
bool isMainThread();

} // namespace vondrel
