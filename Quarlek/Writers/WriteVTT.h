#pragma once

#include "Quarlek/Writers/ResultWriting.h"

namespace quarlek {

// Writes WebVTT subtitles, as "<name>.vtt": unnumbered cues, hours only from one hour on.
class WriteVTT : public ResultWriting {
public:
    using ResultWriting::ResultWriting;

    WriteOutcome write(const TranscriptionResult& result, const std::string& file,
        const std::optional<ResultWriterOptions>& options = std::nullopt) const override;
};

} // namespace quarlek
