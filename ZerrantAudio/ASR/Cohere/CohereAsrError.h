/*
 * Defines the recogniser's error type, with one factory for each kind. The factories go through
 * make, which puts the kind's prefix before the message and hands the base class the kind, the
 * bare message and the full text. The enumerators, the prefix array and the name table describe
 * the same kinds and have to change together.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

// The order matters: a kind's value is its index in the prefixes of make, so decodingFailed, value
// 2, selects "Decoding failed: ". A new kind needs its prefix at the same position.
enum class CohereAsrErrorKind {
    modelNotFound,
    encodingFailed,
    decodingFailed,
    invalidInput,
    generationFailed
};

// Errors of the Cohere recogniser; what() is the kind's prefix and the message.
class CohereAsrError : public platform::KindedError<CohereAsrError, CohereAsrErrorKind> {
public:
    static CohereAsrError modelNotFound(std::string message) { return make(Kind::modelNotFound, std::move(message)); }
    static CohereAsrError encodingFailed(std::string message) { return make(Kind::encodingFailed, std::move(message)); }
    static CohereAsrError decodingFailed(std::string message) { return make(Kind::decodingFailed, std::move(message)); }
    static CohereAsrError invalidInput(std::string message) { return make(Kind::invalidInput, std::move(message)); }
    static CohereAsrError generationFailed(std::string message) { return make(Kind::generationFailed, std::move(message)); }

    // The table's size is part of its type, so a new kind also means raising the 5.
    static constexpr platform::RawValueTable<Kind, 5> kindNames{"CohereAsrError", {{
                                                                                     {Kind::modelNotFound, "modelNotFound"},
                                                                                     {Kind::encodingFailed, "encodingFailed"},
                                                                                     {Kind::decodingFailed, "decodingFailed"},
                                                                                     {Kind::invalidInput, "invalidInput"},
                                                                                     {Kind::generationFailed, "generationFailed"},
                                                                                 }}};

private:
    using KindedError::KindedError;

    static CohereAsrError make(Kind kind, std::string message)
    {
        static constexpr const char* prefixes[] = {
            "Model not found: ", "Encoding failed: ", "Decoding failed: ", "Invalid input: ", "Generation failed: "};
        // Composed before the message is moved away on the next line. For invalidInput("no
        // samples") the text is "Invalid input: no samples", while the message stays "no samples".
        std::string text = prefixes[static_cast<int>(kind)] + message;
        return CohereAsrError(kind, std::move(message), text);
    }
};

} // namespace zerrant
