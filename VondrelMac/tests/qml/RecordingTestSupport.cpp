/*
 * Holds an exclusive file lock while a test uses the shared sound server, with lock_ as the open
 * descriptor, or -1 while there is none.
 */
#include "VondrelMac/tests/qml/RecordingTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vondrel {

RecordingTestSupport::~RecordingTestSupport() { releaseSoundServer(); }

bool RecordingTestSupport::takeSoundServer()
{
    const char* server = std::getenv("VONDREL_TEST_SOUND_SERVER");
    if (!server || !*server)
        return false;
    if (lock_ >= 0)
        return true;
    // The lock file beside the server's socket, as the capture tests use it.
    const std::string address = server;
    // unix:/tmp/pulse/native gives /tmp/pulse. With no colon, find() returns npos, npos + 1 wraps
    // to 0 and the whole text is taken as the path.
    const auto folder = std::filesystem::path(address.substr(address.find(':') + 1)).parent_path();
    lock_ = ::open((folder / "vondrel-tests.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock_ < 0)
        return false;
    // Blocks until any other holder lets go.
    return ::flock(lock_, LOCK_EX) == 0;
}

void RecordingTestSupport::releaseSoundServer()
{
    // Closing the descriptor drops the lock.
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
}

} // namespace vondrel
