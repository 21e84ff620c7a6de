#pragma once

#include "VondrelCore/Support/CaseError.h"

namespace vondrel {

enum class TranscriptionErrorKind { modelLoadFailed, transcriptionFailed, modelNotLoaded };

class TranscriptionError : public CaseError<TranscriptionError, TranscriptionErrorKind> {
public:
    static TranscriptionError modelLoadFailed(std::string message) { return TranscriptionError(Kind::modelLoadFailed, std::move(message)); }
    static TranscriptionError transcriptionFailed(std::string message) { return TranscriptionError(Kind::transcriptionFailed, std::move(message)); }
    static TranscriptionError modelNotLoaded() { return TranscriptionError(Kind::modelNotLoaded); }

    static std::string_view caseName(Kind kind);

private:
    using CaseError::CaseError;
};

} // namespace vondrel
