#pragma once

#include <QObject>
#include <QStringList>

namespace vondrel::testsupport {

// Waits for the next frame of an item's window. QtTest's waitForRendering
// only listens for one, so on a window with nothing to redraw it sits out
// its whole timeout; this asks the window for a frame first. It also counts
// the frames a window draws of its own accord, for the tests that a still
// window stays still.
class FrameWaiter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // `target` is an item or a window. False when no frame came within
    // `timeoutMs` or the target has no window.
    Q_INVOKABLE bool rendered(QObject* target, int timeoutMs = 5000);
    // How many frames the target's window swapped in the next `periodMs`,
    // asking for none itself; -1 when the target has no window.
    Q_INVOKABLE int framesWithin(QObject* target, int periodMs);
    // The animations and repeating timers running in the target's window,
    // each as its type and the types of the items it sits in, so that a
    // window that keeps drawing says why.
    Q_INVOKABLE QStringList runningAnimations(QObject* target) const;
    // Deletes a window that a test made at once. A script's destroy() only
    // queues the deletion: meanwhile the window, which no script holds any
    // more, goes on animating and building what its transitions bring in
    // (also while the next test waits for frames in a loop of its own), and
    // the script engine is free to collect the state of those new objects
    // before they are complete.
    Q_INVOKABLE void dispose(QObject* window);
};

} // namespace vondrel::testsupport
