#pragma once

#include "VondrelCore/Support/CaseError.h"

namespace vondrel {

enum class SimpleVADErrorKind { readFailed };

class SimpleVADError : public CaseError<SimpleVADError, SimpleVADErrorKind> {
public:
    static SimpleVADError readFailed(std::string message) { return SimpleVADError(Kind::readFailed, std::move(message)); }

    static std::string_view caseName(Kind) { return "readFailed"; }

private:
    using CaseError::CaseError;
};

} // namespace vondrel
