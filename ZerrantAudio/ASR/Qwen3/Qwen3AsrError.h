/*
 * Builds the recogniser's exceptions so that a kind and its text stay matched. Each factory passes
 * its kind to the private constructor, which has describe compose the full text and gives kind,
 * bare message and text to the shared base.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

// A new kind needs a factory, a prefix in describe and a row in kindNames, whose size of 5 is
// written out.
enum class Qwen3AsrErrorKind {
    modelNotFound,
    encoderFailed,
    decoderFailed,
    generationFailed,
    invalidVocabulary,
};

// The failures of the Qwen3-ASR recogniser and its model set. what() is the
// kind's prefix followed by the message ("Generation failed: Empty prompt"),
// or "Invalid vocabulary file" alone.
class Qwen3AsrError : public platform::KindedError<Qwen3AsrError, Qwen3AsrErrorKind> {
public:
    // The braces call the private constructor implicitly, so marking that constructor explicit
    // would stop these factories from compiling.
    static Qwen3AsrError modelNotFound(std::string message) { return {Kind::modelNotFound, std::move(message)}; }
    static Qwen3AsrError encoderFailed(std::string message) { return {Kind::encoderFailed, std::move(message)}; }
    static Qwen3AsrError decoderFailed(std::string message) { return {Kind::decoderFailed, std::move(message)}; }
    static Qwen3AsrError generationFailed(std::string message) { return {Kind::generationFailed, std::move(message)}; }
    static Qwen3AsrError invalidVocabulary() { return {Kind::invalidVocabulary, {}}; }

    static constexpr platform::RawValueTable<Qwen3AsrErrorKind, 5> kindNames{"Qwen3AsrError", {{
                                                                                                  {Qwen3AsrErrorKind::modelNotFound, "modelNotFound"},
                                                                                                  {Qwen3AsrErrorKind::encoderFailed, "encoderFailed"},
                                                                                                  {Qwen3AsrErrorKind::decoderFailed, "decoderFailed"},
                                                                                                  {Qwen3AsrErrorKind::generationFailed, "generationFailed"},
                                                                                                  {Qwen3AsrErrorKind::invalidVocabulary, "invalidVocabulary"},
                                                                                              }}};

private:
    // The message is not moved: describe reads it in the same argument list, where the evaluation
    // order is unspecified.
    Qwen3AsrError(Kind kind, std::string message)
        : KindedError(kind, message, describe(kind, message))
    {
    }

    // Static because it runs while the base is still being built.
    static std::string describe(Kind kind, const std::string& message)
    {
        switch (kind) {
        case Kind::modelNotFound: return "Qwen3-ASR model not found: " + message;
        case Kind::encoderFailed: return "Audio encoder failed: " + message;
        case Kind::decoderFailed: return "Decoder failed: " + message;
        case Kind::generationFailed: return "Generation failed: " + message;
        // Leaves the switch for the fixed text below. Without a default label, compilers can warn
        // of a kind left out.
        case Kind::invalidVocabulary: break;
        }
        return "Invalid vocabulary file";
    }
};

} // namespace zerrant
