#include "VondrelCore/Threading/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vondrel {

void runOnMainThread(std::function<void()> work)
{
    runOnMainThread(QCoreApplication::instance(), std::move(work));
}

void runOnMainThread(QObject* context, std::function<void()> work)
{
    if (!context)
        return;
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace vondrel
