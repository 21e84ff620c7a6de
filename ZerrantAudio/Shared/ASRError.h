/*
 * Defines the recognisers' error type, whose factories pair a kind with a detail string and a
 * complete message. The detail keeps the caller's text apart from the prefix added for display, so
 * a handler can use either. kindNames gives the kinds their textual names.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <filesystem>
#include <string>

namespace zerrant {

// Errors of the speech recognisers; the VBx pass also throws and catches
// processingFailed when its dimensions do not fit the BLAS interface. The
// recognisers raise processingFailed, notInitialized and invalidAudioData;
// the other cases keep their texts for callers that report them.
enum class ASRErrorKind {
    // The first four kinds carry a caller's text as their detail; the last four have an empty
    // detail and a fixed message.
    processingFailed,
    unsupportedPlatform,
    streamingConversionFailed,
    fileAccessFailed,
    notInitialized,
    invalidAudioData,
    modelLoadFailed,
    modelCompilationFailed
};

// Factories share their names with the kinds, so inside the class a kind is written
// Kind::processingFailed, while the bare name means the function.
class ASRError : public platform::KindedError<ASRError, ASRErrorKind> {
public:
    static ASRError processingFailed(std::string message)
    {
        // The message is composed in its own statement before the move below. Argument evaluation
        // order is unspecified, so composing it within the call could read a string already moved
        // from.
        std::string text = "ASR processing failed: " + message;
        return ASRError(Kind::processingFailed, std::move(message), text);
    }
    static ASRError unsupportedPlatform(std::string message)
    {
        // No prefix here: detail and message are the same text, which is why a copy is taken
        // before the move.
        std::string text = message;
        return ASRError(Kind::unsupportedPlatform, std::move(message), text);
    }
    // `underlying` is the underlying error's own text.
    static ASRError streamingConversionFailed(const std::string& underlying)
    {
        return ASRError(Kind::streamingConversionFailed, underlying, "Streaming audio conversion failed: " + underlying);
    }
    // The file's path, not a URL, comes between the prefix and the colon.
    static ASRError fileAccessFailed(const std::filesystem::path& file, const std::string& underlying)
    {
        // The path goes into the message alone; the detail holds just the underlying text, so code
        // that needs the path must keep it itself.
        return ASRError(Kind::fileAccessFailed, underlying,
            "Failed to access audio file at " + file.string() + ": " + underlying);
    }
    static ASRError notInitialized()
    {
        return ASRError(Kind::notInitialized, {}, "AsrManager not initialized. Call initialize() first.");
    }
    static ASRError invalidAudioData()
    {
        // 300 ms at 16 kHz is 4800 samples, the value ASRConstants::minimumSamples gives for that
        // rate. The text is fixed and does not follow that constant if it changes.
        return ASRError(Kind::invalidAudioData, {}, "Invalid audio data provided. Must be at least 300ms of 16kHz audio.");
    }
    static ASRError modelLoadFailed() { return ASRError(Kind::modelLoadFailed, {}, "Failed to load Parakeet CoreML models."); }
    static ASRError modelCompilationFailed()
    {
        return ASRError(Kind::modelCompilationFailed, {}, "CoreML model compilation failed after recovery attempts.");
    }

    // The count matches the eight kinds above; a new kind takes a row here and a higher count.
    static constexpr platform::RawValueTable<Kind, 8> kindNames{"ASRError", {{
                                                                               {Kind::processingFailed, "processingFailed"},
                                                                               {Kind::unsupportedPlatform, "unsupportedPlatform"},
                                                                               {Kind::streamingConversionFailed, "streamingConversionFailed"},
                                                                               {Kind::fileAccessFailed, "fileAccessFailed"},
                                                                               {Kind::notInitialized, "notInitialized"},
                                                                               {Kind::invalidAudioData, "invalidAudioData"},
                                                                               {Kind::modelLoadFailed, "modelLoadFailed"},
                                                                               {Kind::modelCompilationFailed, "modelCompilationFailed"},
                                                                           }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
