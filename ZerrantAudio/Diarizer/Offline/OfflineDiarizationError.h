/*
 * Defines the offline diarizer's error type, which pairs a kind with two texts. Each static
 * function fixes the kind and puts its own prefix before the caller's message, and the private
 * constructor hands all three to the base class. The name table gives every kind its spelling.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

// What every stage of the offline diarizer throws.
enum class OfflineDiarizationErrorKind {
    modelNotLoaded,
    invalidConfiguration,
    invalidBatchSize,
    processingFailed,
    exportFailed,
    noSpeechDetected
};

class OfflineDiarizationError : public platform::KindedError<OfflineDiarizationError, OfflineDiarizationErrorKind> {
public:
    static OfflineDiarizationError modelNotLoaded(const std::string& message)
    {
        // The bare message is passed on beside the full text. Callers should word it to follow the
        // prefix, as in "Model not loaded: the speaker model file ...", and not repeat the prefix
        // themselves.
        return {Kind::modelNotLoaded, message, "Model not loaded: " + message};
    }
    static OfflineDiarizationError invalidConfiguration(const std::string& message)
    {
        return {Kind::invalidConfiguration, message, "Invalid configuration: " + message};
    }
    static OfflineDiarizationError invalidBatchSize(const std::string& message)
    {
        return {Kind::invalidBatchSize, message, "Invalid batch size: " + message};
    }
    static OfflineDiarizationError processingFailed(const std::string& message)
    {
        return {Kind::processingFailed, message, "Processing failed: " + message};
    }
    static OfflineDiarizationError exportFailed(const std::string& message)
    {
        return {Kind::exportFailed, message, "Failed to export data: " + message};
    }
    static OfflineDiarizationError noSpeechDetected()
    {
        // This kind takes no detail from the caller, so its message is empty and the text is
        // fixed.
        return {Kind::noSpeechDetected, {}, "No speech detected in audio"};
    }

    // One row for each enumerator, with the row count in the type; a new kind needs its row here,
    // a higher count and a static function above.
    static constexpr platform::RawValueTable<Kind, 6> kindNames{"OfflineDiarizationError", {{
                                                                                                {Kind::modelNotLoaded, "modelNotLoaded"},
                                                                                                {Kind::invalidConfiguration, "invalidConfiguration"},
                                                                                                {Kind::invalidBatchSize, "invalidBatchSize"},
                                                                                                {Kind::processingFailed, "processingFailed"},
                                                                                                {Kind::exportFailed, "exportFailed"},
                                                                                                {Kind::noSpeechDetected, "noSpeechDetected"},
                                                                                            }}};

private:
    // Being private, it leaves the static functions as the way to make an error from a kind, which
    // keeps kind and prefix matched. It must not become explicit, because they return braced
    // lists.
    OfflineDiarizationError(Kind kind, const std::string& message, const std::string& text)
        : KindedError(kind, message, text)
    {
    }
};

} // namespace zerrant
