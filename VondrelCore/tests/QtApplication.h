#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace vondrel::test {

// The one QCoreApplication of a test program, made on first use.
inline QCoreApplication& coreApplication()
{
    static int argc = 1;
    static char name[] = "vondrel_core_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Runs the GUI thread's events until `done` or five seconds; returns `done()`.
inline bool processEventsUntil(const std::function<bool()>& done)
{
    coreApplication();
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace vondrel::test
