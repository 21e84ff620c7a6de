/*
 * Gives the LS-EEND code a single exception type whose cases are told apart by LSEENDErrorKind.
 * Static factories pair a kind with its message, and kindNames maps each kind to its text.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>
#include <utility>

namespace zerrant {

enum class LSEENDErrorKind {
    initializationFailed,
    inferenceFailed,
    invalidInputSize,
    notInitialized
};

// The errors of the LS-EEND model, features and diarizer. what() is the
// message the case carries; notInitialized carries none and shows its name.
class LSEENDError : public platform::KindedError<LSEENDError, LSEENDErrorKind> {
public:
    static LSEENDError initializationFailed(std::string message)
    {
        return LSEENDError(Kind::initializationFailed, std::move(message));
    }
    static LSEENDError inferenceFailed(std::string message) { return LSEENDError(Kind::inferenceFailed, std::move(message)); }
    // LSEENDInput uses this when a span does not fill its array exactly, with both sizes in the
    // message.
    static LSEENDError invalidInputSize(std::string message)
    {
        return LSEENDError(Kind::invalidInputSize, std::move(message));
    }
    // Thrown by the diarizer when a step needs a provider or model that is not installed.
    static LSEENDError notInitialized() { return LSEENDError(Kind::notInitialized); }

    // The 4 is the number of enumerators, so a new kind needs a row here and a larger count.
    static constexpr platform::RawValueTable<Kind, 4> kindNames{"LSEENDError", {{
                                                                                   {Kind::initializationFailed, "initializationFailed"},
                                                                                   {Kind::inferenceFailed, "inferenceFailed"},
                                                                                   {Kind::invalidInputSize, "invalidInputSize"},
                                                                                   {Kind::notInitialized, "notInitialized"},
                                                                               }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
