#include "VondrelCore/Threading/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace vondrel {

namespace {

// Qt hands a queued call to the GUI thread under its own futex-based lock,
// which ThreadSanitizer does not see; these marks show it what that lock
// orders: the call, built on the posting thread, before its run or drop.
#if defined(__SANITIZE_THREAD__)
char queuedCalls;
void posted() { __tsan_release(&queuedCalls); }
void received() { __tsan_acquire(&queuedCalls); }
#else
void posted() {}
void received() {}
#endif

class QueuedCall {
public:
    explicit QueuedCall(std::function<void()> work)
        : work_(std::move(work))
    {
    }
    // Qt moves the call into its event last, on the posting thread.
    QueuedCall(QueuedCall&& other) noexcept
        : work_(std::move(other.work_))
    {
        posted();
    }
    QueuedCall(const QueuedCall&) = delete;
    QueuedCall& operator=(const QueuedCall&) = delete;
    QueuedCall& operator=(QueuedCall&&) = delete;
    ~QueuedCall() { received(); }

    void operator()()
    {
        received();
        work_();
    }

private:
    std::function<void()> work_;
};

} // namespace

void runOnMainThread(std::function<void()> work)
{
    runOnMainThread(QCoreApplication::instance(), std::move(work));
}

void runOnMainThread(QObject* context, std::function<void()> work)
{
    if (!context)
        return;
    QMetaObject::invokeMethod(context, QueuedCall(std::move(work)), Qt::QueuedConnection);
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace vondrel
