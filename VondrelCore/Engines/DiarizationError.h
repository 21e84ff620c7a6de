/*
 * Defines the error that diarization engines throw, with a kind that callers can branch on. The
 * factories pair each kind with a message where there is detail to give;
 * DiarizationEngine::startStreaming() throws the one without. A new case needs an enumerator, a
 * factory, a table entry and a branch in caseName().
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

namespace vondrel {

enum class DiarizationErrorKind {
    modelLoadFailed,
    inferenceFailed,
    streamingNotSupported
};

class DiarizationError : public platform::KindedError<DiarizationError, DiarizationErrorKind> {
public:
    static DiarizationError modelLoadFailed(std::string message) { return DiarizationError(Kind::modelLoadFailed, std::move(message)); }
    static DiarizationError inferenceFailed(std::string message) { return DiarizationError(Kind::inferenceFailed, std::move(message)); }
    static DiarizationError streamingNotSupported() { return DiarizationError(Kind::streamingNotSupported); }

    // The 3 is the entry count; each string repeats its enumerator's spelling, as caseName() does.
    static constexpr platform::RawValueTable<Kind, 3> kindNames{"DiarizationError", {{
                                                                                        {Kind::modelLoadFailed, "modelLoadFailed"},
                                                                                        {Kind::inferenceFailed, "inferenceFailed"},
                                                                                        {Kind::streamingNotSupported, "streamingNotSupported"},
                                                                                    }}};

private:
    using KindedError::KindedError;
};

} // namespace vondrel
