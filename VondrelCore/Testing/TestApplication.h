#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace vondrel::testsupport {

namespace detail {
// The command line every test application is made with; also selects Qt's
// offscreen platform unless the environment names one.
int& applicationArgc();
char** applicationArgv();
} // namespace detail

// The one Qt application of a test process, made on first use and kept
// to the end: a QCoreApplication, QGuiApplication or QApplication, as the
// test needs (include the class's header). A program's tests share one
// application, so the first must be of the richest class any of them asks
// for: the program names it (vondrel_add_gtest's APPLICATION) and makes it
// before its first test. Throws std::logic_error when the process already
// has a lesser one.
template <class Application = QCoreApplication>
Application& application()
{
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        if (auto* application = qobject_cast<Application*>(existing))
            return *application;
        throw std::logic_error(std::string("the test process already has a ")
            + existing->metaObject()->className() + ", not a " + Application::staticMetaObject.className());
    }
    return *new Application(detail::applicationArgc(), detail::applicationArgv());
}

// Turns the calling thread's event loop (the GUI thread's, where background
// work hands its results) until `done` holds or `timeout` has passed;
// returns `done()`. Makes the application if there is none yet.
bool turnEventLoopUntil(const std::function<bool()>& done,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace vondrel::testsupport
