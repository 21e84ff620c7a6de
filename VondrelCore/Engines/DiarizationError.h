#pragma once

#include "VondrelCore/Support/CaseError.h"

namespace vondrel {

enum class DiarizationErrorKind { modelLoadFailed, inferenceFailed, streamingNotSupported };

class DiarizationError : public CaseError<DiarizationError, DiarizationErrorKind> {
public:
    static DiarizationError modelLoadFailed(std::string message) { return DiarizationError(Kind::modelLoadFailed, std::move(message)); }
    static DiarizationError inferenceFailed(std::string message) { return DiarizationError(Kind::inferenceFailed, std::move(message)); }
    static DiarizationError streamingNotSupported() { return DiarizationError(Kind::streamingNotSupported); }

    static std::string_view caseName(Kind kind);

private:
    using CaseError::CaseError;
};

} // namespace vondrel
