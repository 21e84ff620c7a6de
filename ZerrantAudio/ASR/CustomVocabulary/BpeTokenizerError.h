/*
 * Builds the exceptions thrown when a tokenizer file cannot be loaded. Each factory passes the
 * base class a kind that code can test, the bare detail, and a sentence for people built around
 * that detail. The constructor is private, so an error made from its parts goes through a factory,
 * which keeps kind and wording matched.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <filesystem>
#include <string>

namespace zerrant {

enum class BpeTokenizerErrorKind {
    fileNotFound,
    invalidJSON,
    missingField,
    unsupportedTokenizerType
};

// Why a tokenizer.json could not be used. The message is the file's path,
// the JSON complaint, the field path or the type found; what() is the text
// shown to users.
class BpeTokenizerError : public platform::KindedError<BpeTokenizerError, BpeTokenizerErrorKind> {
public:
    static BpeTokenizerError fileNotFound(const std::filesystem::path& file)
    {
        return {Kind::fileNotFound, file.string(), "tokenizer.json not found at " + file.string()};
    }
    static BpeTokenizerError invalidJSON(const std::string& message)
    {
        return {Kind::invalidJSON, message, "Invalid JSON: " + message};
    }
    // The loader uses the same field path for an absent field and for one of the wrong type, so
    // "model.vocab" can mean either.
    static BpeTokenizerError missingField(const std::string& field)
    {
        return {Kind::missingField, field, "Missing required field: " + field};
    }
    static BpeTokenizerError unsupportedTokenizerType(const std::string& type)
    {
        return {Kind::unsupportedTokenizerType, type,
            "Unsupported tokenizer type: " + type + ". Only 'BPE' is supported."};
    }

    // The table's size is part of its type, so a new kind needs a row here and a larger count.
    static constexpr platform::RawValueTable<Kind, 4> kindNames{"BpeTokenizerError", {{
                                                                                         {Kind::fileNotFound, "fileNotFound"},
                                                                                         {Kind::invalidJSON, "invalidJSON"},
                                                                                         {Kind::missingField, "missingField"},
                                                                                         {Kind::unsupportedTokenizerType, "unsupportedTokenizerType"},
                                                                                     }}};

private:
    // Must not become explicit: the factories return braced lists, which need an implicit
    // constructor.
    BpeTokenizerError(Kind kind, std::string message, const std::string& text)
        : KindedError(kind, std::move(message), text)
    {
    }
};

} // namespace zerrant
