/*
 * Defines the error type thrown across the Magpie code, one kind per sort of failure. Errors are
 * made through static factories, since the constructor is private, so kind, sentence and payload
 * always fit together. Which payload accessors mean something depends on the kind; the others
 * return an empty string or 0.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <string>

namespace zerrant {

// A new kind needs an enumerator here, an entry in kindNames with the table size raised, and a
// factory that builds it.
enum class MagpieErrorKind {
    modelFileNotFound,
    corruptedModel,
    downloadFailed,
    invalidConstants,
    unsupportedLanguage,
    tokenizerDataMissing,
    textTooLong,
    invalidNpyFile,
    inferenceFailed,
    invalidSpeakerIndex,
    notInitialized
};

// The Magpie family's failure. what() is the user-facing sentence; the
// payload fields keep the values it was built from.
class MagpieError : public platform::KindedError<MagpieError, MagpieErrorKind> {
public:
    static MagpieError modelFileNotFound(const std::string& name);
    static MagpieError corruptedModel(const std::string& name, const std::string& underlying);
    static MagpieError downloadFailed(const std::string& text);
    static MagpieError invalidConstants(const std::string& text);
    static MagpieError unsupportedLanguage(const std::string& code);
    static MagpieError tokenizerDataMissing(const std::string& language, const std::string& file);
    static MagpieError textTooLong(int64_t tokenCount, int64_t maxLength);
    static MagpieError invalidNpyFile(const std::string& path, const std::string& reason);
    static MagpieError inferenceFailed(const std::string& stage, const std::string& underlying);
    static MagpieError invalidSpeakerIndex(int64_t index);
    static MagpieError notInitialized();

    // The first and second payload texts (name, language, path, stage...).
    const std::string& first() const { return first_; }
    // Filled for corruptedModel, tokenizerDataMissing, invalidNpyFile and inferenceFailed, and
    // empty for the other kinds.
    const std::string& second() const { return second_; }
    // The integers of textTooLong and invalidSpeakerIndex.
    int64_t count() const { return count_; }
    // Set by textTooLong alone; for invalidSpeakerIndex it is 0, which is not an upper bound.
    int64_t limit() const { return limit_; }

    // The size 11 matches the number of enumerators, and each name is spelled like its enumerator.
    static constexpr platform::RawValueTable<Kind, 11> kindNames{"MagpieError", {{
                                                                                    {Kind::modelFileNotFound, "modelFileNotFound"},
                                                                                    {Kind::corruptedModel, "corruptedModel"},
                                                                                    {Kind::downloadFailed, "downloadFailed"},
                                                                                    {Kind::invalidConstants, "invalidConstants"},
                                                                                    {Kind::unsupportedLanguage, "unsupportedLanguage"},
                                                                                    {Kind::tokenizerDataMissing, "tokenizerDataMissing"},
                                                                                    {Kind::textTooLong, "textTooLong"},
                                                                                    {Kind::invalidNpyFile, "invalidNpyFile"},
                                                                                    {Kind::inferenceFailed, "inferenceFailed"},
                                                                                    {Kind::invalidSpeakerIndex, "invalidSpeakerIndex"},
                                                                                    {Kind::notInitialized, "notInitialized"},
                                                                                }}};

private:
    // The defaults let a factory leave out what its kind lacks; one with integers only passes {}
    // for both texts to reach them.
    MagpieError(Kind kind, const std::string& text, std::string first = {}, std::string second = {},
        int64_t count = 0, int64_t limit = 0);

    // Held by value, so the payload outlives the strings the factory was given.
    std::string first_;
    std::string second_;
    int64_t count_ = 0;
    int64_t limit_ = 0;
};

} // namespace zerrant
