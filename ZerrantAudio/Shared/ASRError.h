#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

// Errors of the speech recognisers; the VBx pass also throws and catches
// processingFailed when its dimensions do not fit the BLAS interface.
enum class ASRErrorKind {
    processingFailed
};

class ASRError : public platform::KindedError<ASRError, ASRErrorKind> {
public:
    static ASRError processingFailed(std::string message)
    {
        std::string text = "ASR processing failed: " + message;
        return ASRError(Kind::processingFailed, std::move(message), text);
    }

    static constexpr platform::RawValueTable<Kind, 1> kindNames{"ASRError", {{
                                                                               {Kind::processingFailed, "processingFailed"},
                                                                           }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
