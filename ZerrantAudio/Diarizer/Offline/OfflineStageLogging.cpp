/*
 * Keeps profiling output and model warm-ups from failing a diarizer stage: their ordinary errors
 * end in the log.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineStageLogging.h"

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Concurrency/CancellationError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace zerrant {

void writeProfilingLog(std::string_view message, const AppLogger& logger)
{
    std::string line = "[Profiling] ";
    line.append(message);
    line += '\n';
    // Cleared first so that an old error is not reported; EIO stands in when the write sets none.
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), stderr) != line.size() || std::fflush(stderr) != 0)
        logger.warning(std::string("Failed to write profiling log: ") + std::strerror(errno != 0 ? errno : EIO));
}

void warmUpOrLog(const std::function<void()>& warmUp, const AppLogger& logger, std::string_view prefix)
{
    try {
        warmUp();
    } catch (const platform::CancellationError&) {
        // Cancellation has to reach the caller, so this handler precedes the general one.
        throw;
    } catch (const std::exception& error) {
        logger.debug(std::string(prefix) + error.what());
    }
}

} // namespace zerrant
