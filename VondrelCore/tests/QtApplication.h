#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace vondrel::test {

// The one application object of a test program: the one a test made, or a
// QCoreApplication made on first use.
inline QCoreApplication& coreApplication()
{
    if (auto* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "vondrel_core_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

// Runs the GUI thread's events until `done` or ten seconds; returns `done()`.
inline bool processEventsUntil(const std::function<bool()>& done)
{
    coreApplication();
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace vondrel::test
