/*
 * Defines the speech detector's error type, whose factory joins a kind with the caller's message.
 * A further kind needs an enumerator, a factory and a row in the name table, whose length is
 * written out as 1.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

namespace vondrel {

enum class SimpleVADErrorKind {
    readFailed
};

class SimpleVADError : public platform::KindedError<SimpleVADError, SimpleVADErrorKind> {
public:
    static SimpleVADError readFailed(std::string message) { return SimpleVADError(Kind::readFailed, std::move(message)); }

    static constexpr platform::RawValueTable<Kind, 1> kindNames{"SimpleVADError", {{
                                                                                      {Kind::readFailed, "readFailed"},
                                                                                  }}};

private:
    using KindedError::KindedError;
};

} // namespace vondrel
