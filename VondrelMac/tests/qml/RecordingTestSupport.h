#pragma once

#include <QObject>

namespace vondrel {

// The private sound server that tools/test starts (its address in
// VONDREL_TEST_SOUND_SERVER), taken by one test at a time across all test
// programs, as the capture tests take it.
class RecordingTestSupport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RecordingTestSupport() override;

    // Waits for the server's lock; false when there is no test server.
    Q_INVOKABLE bool takeSoundServer();
    Q_INVOKABLE void releaseSoundServer();

private:
    int lock_ = -1;
};

} // namespace vondrel
