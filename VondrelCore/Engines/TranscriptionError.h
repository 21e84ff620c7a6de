/*
 * Defines the error for failed speech recognition, with a kind that separates a model that would
 * not load, a run that failed and a model that was not loaded. The first two carry a message from
 * the place of failure, the last needs none. A new case needs an enumerator, a factory, a table
 * entry and a branch in caseName().
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

namespace vondrel {

enum class TranscriptionErrorKind {
    modelLoadFailed,
    transcriptionFailed,
    modelNotLoaded
};

class TranscriptionError : public platform::KindedError<TranscriptionError, TranscriptionErrorKind> {
public:
    static TranscriptionError modelLoadFailed(std::string message) { return TranscriptionError(Kind::modelLoadFailed, std::move(message)); }
    static TranscriptionError transcriptionFailed(std::string message) { return TranscriptionError(Kind::transcriptionFailed, std::move(message)); }
    static TranscriptionError modelNotLoaded() { return TranscriptionError(Kind::modelNotLoaded); }

    // The 3 is the entry count and must follow the list.
    static constexpr platform::RawValueTable<Kind, 3> kindNames{"TranscriptionError", {{
                                                                                          {Kind::modelLoadFailed, "modelLoadFailed"},
                                                                                          {Kind::transcriptionFailed, "transcriptionFailed"},
                                                                                          {Kind::modelNotLoaded, "modelNotLoaded"},
                                                                                      }}};

private:
    using KindedError::KindedError;
};

} // namespace vondrel
