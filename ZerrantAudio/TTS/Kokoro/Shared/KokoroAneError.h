/*
 * Gives the Kokoro voice one exception type: the kind says what went wrong, and a set of payload
 * fields carries the details. Errors are made through the static factories, one for each kind, and
 * read back through the const accessors. A payload that was not set keeps its default, an empty
 * string or path, zero or a null pointer, so a handler should look at the kind before it reads a
 * field. The name table ties each kind to its text form and has to stay in step with the enum.
 */
#pragma once

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneErrorKind.h"

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace zerrant {

// The Kokoro voice's failures. what() is the sentence callers show; the
// message (and so equality) is the case's first text payload, a path as its
// path text, a count in decimal.
class KokoroAneError : public platform::KindedError<KokoroAneError, KokoroAneErrorKind> {
public:
    static KokoroAneError modelNotLoaded(std::string name);
    static KokoroAneError downloadFailed(std::string message);
    static KokoroAneError vocabMissing(const std::filesystem::path& path);
    // The path says which file failed and the reason says why; a missing vocabulary has a path
    // alone.
    static KokoroAneError vocabParseFailed(const std::filesystem::path& path, std::string reason);
    static KokoroAneError voicePackMissing(const std::filesystem::path& path);
    static KokoroAneError invalidVoicePack(std::string message);
    static KokoroAneError phonemeSequenceTooLong(int64_t length);
    static KokoroAneError inputProcessingFailed(std::string message);
    // Both counts have the same type, so swapped arguments still compile: the measured count comes
    // first, the limit second.
    static KokoroAneError acousticFramesExceedCap(int64_t have, int64_t cap);
    // The underlying error's what() ends the sentence.
    static KokoroAneError predictionFailed(std::string stage, std::exception_ptr underlying);
    // Three strings in a row: the stage, then the wanted shape, then the shape received. The
    // compiler cannot catch a wrong order.
    static KokoroAneError unexpectedOutputShape(std::string stage, std::string expected, std::string got);
    static KokoroAneError audioConversionFailed(std::string message);

    // The reference points into this error object, so copy the path if it must outlive the catch
    // block.
    const std::filesystem::path& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    // Reads the same field as have(), so both return the same number whatever the kind.
    int64_t length() const { return have_; }
    int64_t have() const { return have_; }
    int64_t cap() const { return cap_; }
    const std::string& stage() const { return stage_; }
    const std::string& expected() const { return expected_; }
    const std::string& got() const { return got_; }
    // Hands out shared ownership of the stored exception. Test it for null before passing it to
    // std::rethrow_exception, which requires a non-null pointer.
    std::exception_ptr underlying() const { return underlying_; }

    // One row for each enumerator, in enum order. A new kind needs a row here and a larger count
    // than 12.
    static constexpr platform::RawValueTable<Kind, 12> kindNames{"KokoroAneError", {{
                                                                                       {Kind::modelNotLoaded, "modelNotLoaded"},
                                                                                       {Kind::downloadFailed, "downloadFailed"},
                                                                                       {Kind::vocabMissing, "vocabMissing"},
                                                                                       {Kind::vocabParseFailed, "vocabParseFailed"},
                                                                                       {Kind::voicePackMissing, "voicePackMissing"},
                                                                                       {Kind::invalidVoicePack, "invalidVoicePack"},
                                                                                       {Kind::phonemeSequenceTooLong, "phonemeSequenceTooLong"},
                                                                                       {Kind::inputProcessingFailed, "inputProcessingFailed"},
                                                                                       {Kind::acousticFramesExceedCap, "acousticFramesExceedCap"},
                                                                                       {Kind::predictionFailed, "predictionFailed"},
                                                                                       {Kind::unexpectedOutputShape, "unexpectedOutputShape"},
                                                                                       {Kind::audioConversionFailed, "audioConversionFailed"},
                                                                                   }}};

private:
    using KindedError::KindedError;

    std::filesystem::path path_;
    std::string reason_;
    // Zero is also the unset value, so the number alone does not show that a count was given.
    int64_t have_ = 0;
    int64_t cap_ = 0;
    std::string stage_;
    std::string expected_;
    std::string got_;
    std::exception_ptr underlying_;
};

} // namespace zerrant
