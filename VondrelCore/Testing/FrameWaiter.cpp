#include "VondrelCore/Testing/FrameWaiter.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace vondrel::testsupport {

bool FrameWaiter::rendered(QObject* target, int timeoutMs)
{
    auto* window = qobject_cast<QQuickWindow*>(target);
    if (!window) {
        if (auto* item = qobject_cast<QQuickItem*>(target))
            window = item->window();
    }
    if (!window)
        return false;
    QEventLoop loop;
    bool swapped = false;
    // The render thread swaps; the loop's thread hears of it.
    const auto connection = connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    disconnect(connection);
    return swapped;
}

} // namespace vondrel::testsupport
