#pragma once

#include "ZerrantAudio/Audio/DiskBackedAudioSampleSource.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include <filesystem>
#include <utility>

namespace zerrant {

// Makes disk-backed sources: the file is decoded and converted block by block
// (16384 frames) to one channel at the target rate, into a temporary file
// "zerrantaudio-streaming-<UUID>.raw" of no name, mode 0600, where
// platform::SampleStore keeps it ($TMPDIR or /tmp, else the cache folder,
// else memory, which the thread's ScopedSampleNotices hears of). The file is cut into
// the pieces every stage loading it cuts it into, each converted by a
// converter of its own, side by side on up to the model threads. Every
// failure is AudioSourceError, except a cancellation.
class AudioSourceFactory {
public:
    // The source and the seconds the preparation took.
    std::pair<DiskBackedAudioSampleSource, double> makeDiskBackedSource(const std::filesystem::path& file,
        int64_t targetSampleRate) const;

    // A new location in the temporary folder.
    static std::filesystem::path makeStreamingTempURL();
    // Creates the file exclusively, readable and writable by the owner only
    // whatever the umask; the descriptor, or −1.
    static int createPrivateFile(const std::filesystem::path& path);

private:
    AppLogger logger_{"AudioSourceFactory"};
};

} // namespace zerrant
