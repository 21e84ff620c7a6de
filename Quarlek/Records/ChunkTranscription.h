#pragma once

#include "Quarlek/Records/TranscriptionResult.h"

#include <exception>
#include <memory>
#include <vector>

namespace quarlek {

// What the transcription of one chunk ended with: its results, or an error.
struct ChunkTranscription {
    std::vector<std::shared_ptr<TranscriptionResult>> results;
    std::exception_ptr error;
};

} // namespace quarlek
