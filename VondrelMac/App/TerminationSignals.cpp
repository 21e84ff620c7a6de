#include "VondrelMac/App/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace vondrel {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The pipe's ends, set before any handler is installed and never closed:
// a signal may come at any moment until the process ends.
int gPipe[2] = {-1, -1};

void onSignal(int signal)
{
    // Only async-signal-safe calls here. A full pipe already holds a
    // request to quit, so a lost byte loses nothing.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals& TerminationSignals::install()
{
    static TerminationSignals* const instance = new TerminationSignals();
    return *instance;
}

TerminationSignals::TerminationSignals()
{
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("Could not make the signal pipe: ") + std::strerror(errno));
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls elsewhere carry on as if nothing came.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        // One ignored from the start stays ignored: nohup asks that of SIGHUP.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::drain()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(gPipe[0], numbers, sizeof numbers);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit received(numbers[i]);
    }
}

} // namespace vondrel
