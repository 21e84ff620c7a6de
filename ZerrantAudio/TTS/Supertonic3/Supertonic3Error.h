/*
 * Declares an exception type sorted by kind, carrying whatever facts that kind has. Code that
 * raises an error calls a named factory, since the constructor is private; code that handles one
 * looks at the kind, then at the accessors that kind fills. A new kind touches the enum, the name
 * table with its size, and a factory.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zerrant {

enum class Supertonic3ErrorKind {
    modelFileNotFound,
    corruptedModel,
    downloadFailed,
    unsupportedLanguage,
    voiceStyleLoadFailed,
    voiceStyleShapeMismatch,
    // Covers reading, parsing and decoding the indexer file alike; the cause is in subject(),
    // while underlying() stays empty.
    unicodeIndexerLoadFailed,
    // Raised by Supertonic3Config::validate(); decode() passes the same reason on as a JsonError
    // instead.
    configLoadFailed,
    textTooLong,
    // Also raised before any model runs, with the stage "synthesize", when the manager is given a
    // silence that is not finite or is too long.
    inferenceFailed,
    invalidTensorShape,
    // No synthesizer is installed: initialize() has not finished, cleanup() has run, or a
    // cleanup() overtook the load.
    notInitialized,
    // Raised when no piece of the text is left to speak, as with a text of emoji alone.
    emptyText
};

// Every failure of the Supertonic-3 engine. what() is the user-facing text;
// message() is that text too for the kinds with a payload (so two errors are
// equal when kind and payload are), empty for notInitialized and emptyText.
// The payload's parts are readable by name; a part a kind lacks is empty.
class Supertonic3Error : public platform::KindedError<Supertonic3Error, Supertonic3ErrorKind> {
public:
    static Supertonic3Error modelFileNotFound(std::string name);
    static Supertonic3Error corruptedModel(std::string name, std::string underlying);
    static Supertonic3Error downloadFailed(std::string text);
    static Supertonic3Error unsupportedLanguage(std::string code);
    static Supertonic3Error voiceStyleLoadFailed(std::string path, std::string underlying);
    static Supertonic3Error voiceStyleShapeMismatch(std::string component, std::vector<int64_t> expected,
        std::vector<int64_t> got);
    static Supertonic3Error unicodeIndexerLoadFailed(std::string text);
    static Supertonic3Error configLoadFailed(std::string text);
    static Supertonic3Error textTooLong(int64_t charCount, int64_t maxLength);
    static Supertonic3Error inferenceFailed(std::string stage, std::string underlying);
    static Supertonic3Error invalidTensorShape(std::string stage, std::string expected, std::string got);
    static Supertonic3Error notInitialized();
    static Supertonic3Error emptyText();

    // The first payload: the model name, download text, language code, path,
    // component or stage.
    const std::string& subject() const { return subject_; }
    // The underlying description (corruptedModel, voiceStyleLoadFailed, inferenceFailed).
    const std::string& underlying() const { return underlying_; }
    // invalidTensorShape's texts.
    const std::string& expected() const { return expected_; }
    const std::string& got() const { return got_; }
    // voiceStyleShapeMismatch's dims.
    const std::vector<int64_t>& expectedDims() const { return expectedDims_; }
    const std::vector<int64_t>& gotDims() const { return gotDims_; }

    // One row for each of the 13 kinds; the size argument and the rows have to grow together with
    // the enum.
    static constexpr platform::RawValueTable<Kind, 13> kindNames{"Supertonic3Error", {{
                                                                                         {Kind::modelFileNotFound, "modelFileNotFound"},
                                                                                         {Kind::corruptedModel, "corruptedModel"},
                                                                                         {Kind::downloadFailed, "downloadFailed"},
                                                                                         {Kind::unsupportedLanguage, "unsupportedLanguage"},
                                                                                         {Kind::voiceStyleLoadFailed, "voiceStyleLoadFailed"},
                                                                                         {Kind::voiceStyleShapeMismatch, "voiceStyleShapeMismatch"},
                                                                                         {Kind::unicodeIndexerLoadFailed, "unicodeIndexerLoadFailed"},
                                                                                         {Kind::configLoadFailed, "configLoadFailed"},
                                                                                         {Kind::textTooLong, "textTooLong"},
                                                                                         {Kind::inferenceFailed, "inferenceFailed"},
                                                                                         {Kind::invalidTensorShape, "invalidTensorShape"},
                                                                                         {Kind::notInitialized, "notInitialized"},
                                                                                         {Kind::emptyText, "emptyText"},
                                                                                     }}};

private:
    // Private, so a kind cannot be paired with another kind's fields. carriesPayload is false only
    // for notInitialized and emptyText.
    Supertonic3Error(Kind kind, const std::string& text, bool carriesPayload);

    // Empty for textTooLong, notInitialized and emptyText; every other factory fills it.
    std::string subject_;
    std::string underlying_;
    // Shapes as text, filled by invalidTensorShape() alone; the numeric dims belong to
    // voiceStyleShapeMismatch().
    std::string expected_;
    std::string got_;
    std::vector<int64_t> expectedDims_;
    std::vector<int64_t> gotDims_;
};

} // namespace zerrant
