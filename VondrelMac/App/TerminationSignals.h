#pragma once

#include <QObject>

class QSocketNotifier;

namespace vondrel {

// SIGTERM, SIGINT and SIGHUP (a log-out, the service manager, a closed
// terminal) turned into a Qt signal on the GUI thread: the handler only
// writes the signal's number to a pipe, whose reading end the event loop
// watches. One that comes once the quit has begun (a second Ctrl+C while
// the quit waits for work to end) goes to a thread of its own instead,
// which ends the process at once through platform::exitInAHurry(): the
// library's save under way, and the one waiting, are written first. A
// signal the process was started with ignored (nohup, a background job)
// stays ignored. Installed once per process; a second install returns the
// first.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    static TerminationSignals& install();
    ~TerminationSignals() override;

    // The program's quit has begun, however it was asked for: the next
    // termination signal ends the process at once.
    static void quitBegan();

signals:
    void received(int signal);

private:
    TerminationSignals();
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vondrel
