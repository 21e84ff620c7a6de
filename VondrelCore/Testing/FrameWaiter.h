#pragma once

#include <QObject>

namespace vondrel::testsupport {

// Waits for the next frame of an item's window. QtTest's waitForRendering
// only listens for one, so on a window with nothing to redraw it sits out
// its whole timeout; this asks the window for a frame first.
class FrameWaiter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // `target` is an item or a window. False when no frame came within
    // `timeoutMs` or the target has no window.
    Q_INVOKABLE bool rendered(QObject* target, int timeoutMs = 5000);
};

} // namespace vondrel::testsupport
