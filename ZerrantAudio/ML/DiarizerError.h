#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

namespace zerrant {

// Errors of the speaker database and the chunked diarizer; the array
// utilities throw the two memory cases.
enum class DiarizerErrorKind {
    memoryAllocationFailed,
    invalidArrayBounds
};

class DiarizerError : public platform::KindedError<DiarizerError, DiarizerErrorKind> {
public:
    static DiarizerError memoryAllocationFailed()
    {
        return DiarizerError(Kind::memoryAllocationFailed, {}, "Failed to allocate ANE-aligned memory.");
    }
    static DiarizerError invalidArrayBounds()
    {
        return DiarizerError(Kind::invalidArrayBounds, {}, "Array bounds exceeded for zero-copy view.");
    }

    static constexpr platform::RawValueTable<Kind, 2> kindNames{"DiarizerError", {{
                                                                                     {Kind::memoryAllocationFailed, "memoryAllocationFailed"},
                                                                                     {Kind::invalidArrayBounds, "invalidArrayBounds"},
                                                                                 }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
