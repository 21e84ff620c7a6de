#pragma once

#include "Quarlek/Writers/ResultWriting.h"

namespace quarlek {

// Writes SubRip subtitles, as "<name>.srt": numbered cues with hours always shown.
class WriteSRT : public ResultWriting {
public:
    using ResultWriting::ResultWriting;

    WriteOutcome write(const TranscriptionResult& result, const std::string& file,
        const std::optional<ResultWriterOptions>& options = std::nullopt) const override;
};

} // namespace quarlek
