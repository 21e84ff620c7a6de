/*
 * Defines an error that carries a kind for code to test and a sentence for people to read.
 * Throwing code calls a factory, which picks the kind and its text and passes both to a
 * constructor inherited from platform::KindedError. kindNames pairs the same kinds with their
 * names.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

// Errors of the speaker database and the chunked diarizer; the array
// utilities throw the two memory cases.
enum class DiarizerErrorKind {
    processingFailed,
    notInitialized,
    modelDownloadFailed,
    modelCompilationFailed,
    embeddingExtractionFailed,
    invalidAudioData,
    // ANEMemoryOptimizer::createAlignedArray throws this for a refused shape, such as one with a
    // negative dimension or a size past int64, as well as for exhausted memory.
    memoryAllocationFailed,
    // ANEMemoryOptimizer::createView throws this both from its own element count and in place of
    // the platform's out-of-bounds error.
    invalidArrayBounds
};

class DiarizerError : public platform::KindedError<DiarizerError, DiarizerErrorKind> {
public:
    // Passes the message twice, bare and inside the sentence: "no model" gives the text
    // "Processing failed: no model".
    static DiarizerError processingFailed(const std::string& message)
    {
        return DiarizerError(Kind::processingFailed, message, "Processing failed: " + message);
    }
    // With nothing variable to report, the second argument is left empty here and in the factories
    // below.
    static DiarizerError notInitialized()
    {
        return DiarizerError(Kind::notInitialized, {}, "Diarization system not initialized. Call initialize() first.");
    }
    static DiarizerError modelDownloadFailed()
    {
        return DiarizerError(Kind::modelDownloadFailed, {}, "Failed to download required models.");
    }
    static DiarizerError modelCompilationFailed()
    {
        return DiarizerError(Kind::modelCompilationFailed, {}, "Failed to compile CoreML models.");
    }
    static DiarizerError embeddingExtractionFailed()
    {
        return DiarizerError(Kind::embeddingExtractionFailed, {}, "Failed to extract speaker embedding from audio.");
    }
    static DiarizerError invalidAudioData()
    {
        return DiarizerError(Kind::invalidAudioData, {}, "Invalid audio data provided.");
    }
    static DiarizerError memoryAllocationFailed()
    {
        return DiarizerError(Kind::memoryAllocationFailed, {}, "Failed to allocate ANE-aligned memory.");
    }
    static DiarizerError invalidArrayBounds()
    {
        return DiarizerError(Kind::invalidArrayBounds, {}, "Array bounds exceeded for zero-copy view.");
    }

    // A new kind needs an enumerator, a factory and a row here, with the table size raised from 8
    // to match. The rows follow the enumerators' order.
    static constexpr platform::RawValueTable<Kind, 8> kindNames{"DiarizerError", {{
                                                                                     {Kind::processingFailed, "processingFailed"},
                                                                                     {Kind::notInitialized, "notInitialized"},
                                                                                     {Kind::modelDownloadFailed, "modelDownloadFailed"},
                                                                                     {Kind::modelCompilationFailed, "modelCompilationFailed"},
                                                                                     {Kind::embeddingExtractionFailed, "embeddingExtractionFailed"},
                                                                                     {Kind::invalidAudioData, "invalidAudioData"},
                                                                                     {Kind::memoryAllocationFailed, "memoryAllocationFailed"},
                                                                                     {Kind::invalidArrayBounds, "invalidArrayBounds"},
                                                                                 }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
