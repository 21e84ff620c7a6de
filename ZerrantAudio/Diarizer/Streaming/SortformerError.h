/*
 * Turns each failure of the diarizer into one exception type that carries a kind for code to
 * branch on and a text for people to read. Throwing code picks a named factory rather than a
 * constructor. The factories that take a message go through one helper, which keeps the bare
 * message next to the prefixed text; the two without a message have a fixed text. A constant table
 * ties each kind to its name.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

// A new kind needs a factory below and a row in kindNames, whose declared row count has to grow
// with it.
enum class SortformerErrorKind {
    modelLoadFailed,
    preprocessorFailed,
    inferenceFailed,
    invalidState,
    configurationError,
    insufficientChunkLength,
    insufficientPredsLength,
    notInitialized,
    invalidAudioData
};

// Failures of the Sortformer diarizer; what() is the text shown to the user.
class SortformerError : public platform::KindedError<SortformerError, SortformerErrorKind> {
public:
    static SortformerError modelLoadFailed(std::string message) { return withPrefix(Kind::modelLoadFailed, "Failed to load Sortformer model: ", std::move(message)); }
    static SortformerError preprocessorFailed(std::string message) { return withPrefix(Kind::preprocessorFailed, "Preprocessor failed: ", std::move(message)); }
    static SortformerError inferenceFailed(std::string message) { return withPrefix(Kind::inferenceFailed, "Inference failed: ", std::move(message)); }
    static SortformerError invalidState(std::string message) { return withPrefix(Kind::invalidState, "Invalid state: ", std::move(message)); }
    static SortformerError configurationError(std::string message) { return withPrefix(Kind::configurationError, "Configuration error: ", std::move(message)); }
    static SortformerError insufficientChunkLength(std::string message) { return withPrefix(Kind::insufficientChunkLength, "Insufficient chunk length: ", std::move(message)); }
    static SortformerError insufficientPredsLength(std::string message) { return withPrefix(Kind::insufficientPredsLength, "Insufficient preds length: ", std::move(message)); }
    // Takes no message, so the detail passed on is empty and the fixed sentence is the whole text.
    // The diarizer throws this when processing starts without a model.
    static SortformerError notInitialized()
    {
        return SortformerError(Kind::notInitialized, {}, "Sortformer diarizer not initialized. Call initialize() first.");
    }
    static SortformerError invalidAudioData() { return SortformerError(Kind::invalidAudioData, {}, "Invalid audio data provided."); }

    // The names match the enumerators letter for letter, so a renamed kind has to be renamed here
    // too. The 9 in the type is the number of rows.
    static constexpr platform::RawValueTable<Kind, 9> kindNames{"SortformerError", {{
                                                                                       {Kind::modelLoadFailed, "modelLoadFailed"},
                                                                                       {Kind::preprocessorFailed, "preprocessorFailed"},
                                                                                       {Kind::inferenceFailed, "inferenceFailed"},
                                                                                       {Kind::invalidState, "invalidState"},
                                                                                       {Kind::configurationError, "configurationError"},
                                                                                       {Kind::insufficientChunkLength, "insufficientChunkLength"},
                                                                                       {Kind::insufficientPredsLength, "insufficientPredsLength"},
                                                                                       {Kind::notInitialized, "notInitialized"},
                                                                                       {Kind::invalidAudioData, "invalidAudioData"},
                                                                                   }}};

private:
    using KindedError::KindedError;

    // Keeps both forms: inferenceFailed("no output") stores "no output" as the message and
    // "Inference failed: no output" as the text.
    static SortformerError withPrefix(Kind kind, const char* prefix, std::string message)
    {
        // Has to be built before the next line moves message away, or the text could end after the
        // prefix.
        std::string text = prefix + message;
        return SortformerError(kind, std::move(message), text);
    }
};

} // namespace zerrant
