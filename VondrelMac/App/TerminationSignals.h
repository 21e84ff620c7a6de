#pragma once

#include <QObject>

class QSocketNotifier;

namespace vondrel {

// SIGTERM, SIGINT and SIGHUP (a log-out, the service manager, a closed
// terminal) turned into a Qt signal on the GUI thread: the handler only
// writes the signal's number to a pipe, whose reading end the event loop
// watches. A signal the process was started with ignored (nohup, a
// background job) stays ignored. Installed once per process; a second
// install returns the first.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    static TerminationSignals& install();
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    TerminationSignals();
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vondrel
