#include "VondrelCore/Testing/TestApplication.h"

#include <QThread>

#include <cstdlib>

namespace vondrel::testsupport {

namespace detail {

int& applicationArgc()
{
    // Tests draw nothing on screen: the offscreen platform works without a
    // display (tools/test and ctest set it too).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    return argc;
}

char** applicationArgv()
{
    static char name[] = "vondrel-tests";
    static char* argv[] = {name, nullptr};
    return argv;
}

} // namespace detail

bool turnEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    application();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return done();
}

} // namespace vondrel::testsupport
