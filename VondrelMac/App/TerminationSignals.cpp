#include "VondrelMac/App/TerminationSignals.h"

#include "Platform/Concurrency/HurriedExit.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace vondrel {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The pipe's ends, set before any handler is installed and never closed:
// a signal may come at any moment until the process ends.
int gPipe[2] = {-1, -1};
// The same for the signals that come once the quit has begun; read by the
// hurry thread, which blocks on it.
int gHurryPipe[2] = {-1, -1};
std::atomic<bool> gQuitting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

void onSignal(int signal)
{
    // Only async-signal-safe calls here. A full pipe already holds a
    // request to quit (or to end at once), so a lost byte loses nothing.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int pipe = gQuitting.exchange(true) ? gHurryPipe[1] : gPipe[1];
    [[maybe_unused]] const ssize_t written = ::write(pipe, &number, 1);
    errno = saved;
}

// Waits, for the rest of the process, for a signal that comes during the
// quit; the event loop no longer runs by then.
void hurryOnSecondSignal()
{
    for (;;) {
        unsigned char number = 0;
        const ssize_t count = ::read(gHurryPipe[0], &number, 1);
        if (count == 1)
            platform::exitInAHurry(number);
        if (count == 0 || (count < 0 && errno != EINTR))
            return;
    }
}

} // namespace

TerminationSignals& TerminationSignals::install()
{
    static TerminationSignals* const instance = new TerminationSignals();
    return *instance;
}

TerminationSignals::TerminationSignals()
{
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(gHurryPipe, O_CLOEXEC) != 0
        || ::fcntl(gHurryPipe[1], F_SETFL, O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("Could not make the signal pipe: ") + std::strerror(errno));
    std::thread(hurryOnSecondSignal).detach();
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

void TerminationSignals::quitBegan()
{
    gQuitting.store(true);
}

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
