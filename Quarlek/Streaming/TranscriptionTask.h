#pragma once

#include "Quarlek/Records/DecodingOptions.h"
#include "Quarlek/Records/TranscriptionProgress.h"
#include "Quarlek/Records/TranscriptionResult.h"

#include <memory>
#include <optional>
#include <vector>

namespace quarlek {

// Transcribes one list of 16 kHz samples: the engine's per-run task.
class TranscriptionTask {
public:
    virtual ~TranscriptionTask() = default;

    // Absent options: the defaults. The callback sees each progress report;
    // false stops decoding the current window early. Throws on failure.
    virtual std::shared_ptr<TranscriptionResult> run(const std::vector<float>& audioArray,
        const std::optional<DecodingOptions>& decodeOptions,
        const TranscriptionCallback& callback)
        = 0;
};

} // namespace quarlek
