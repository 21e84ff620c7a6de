#pragma once

#include "Quarlek/Writers/ResultWriting.h"

namespace quarlek {

// Writes the whole result as pretty-printed JSON, as "<name>.json".
class WriteJSON : public ResultWriting {
public:
    using ResultWriting::ResultWriting;

    WriteOutcome write(const TranscriptionResult& result, const std::string& file,
        const std::optional<ResultWriterOptions>& options = std::nullopt) const override;
};

} // namespace quarlek
