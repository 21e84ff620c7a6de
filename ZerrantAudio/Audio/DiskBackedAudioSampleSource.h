#pragma once

#include "ZerrantAudio/Audio/AudioSampleSource.h"

#include <filesystem>
#include <memory>

namespace zerrant {

// Samples in a temporary file of raw little-endian floats, read range by
// range through an open descriptor (pread): only the windows read are ever
// in memory. The factory unlinks the file once it is written, so nothing is
// left on disk whatever happens to the process; copies share the descriptor,
// which closes with the last of them. Reads that fail throw AudioSourceError.
class DiskBackedAudioSampleSource : public AudioSampleSource {
public:
    // Takes ownership of an open descriptor holding `sampleCount` floats.
    DiskBackedAudioSampleSource(int descriptor, std::filesystem::path fileURL, int64_t sampleCount);

    int64_t sampleCount() const override { return sampleCount_; }
    int64_t floatStride() const { return 4; }
    const std::filesystem::path& fileURL() const { return fileURL_; }
    void copySamples(float* destination, int64_t offset, int64_t count) const override;

    // Removes the file's name if it is still there and drops this copy's
    // hold on the descriptor; never fails. Twice is harmless.
    void cleanup();

private:
    struct Descriptor;
    std::shared_ptr<Descriptor> descriptor_;
    std::filesystem::path fileURL_;
    int64_t sampleCount_;
};

} // namespace zerrant
