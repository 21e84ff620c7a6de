/*
 * Pairs each way a CTC tokenizer can fail to load with a kind, a short detail and a full sentence.
 * Errors are made through the named factories, since the constructor is private, and these pass
 * all three parts on to KindedError. initializationFailed also keeps the caught exception, so a
 * handler can rethrow the original.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <exception>
#include <filesystem>
#include <string>

namespace zerrant {

enum class CtcTokenizerErrorKind {
    tokenizerNotFound,
    missingFile,
    initializationFailed,
    applicationSupportNotFound
};

// Why a CTC model folder's tokenizer could not be loaded. For
// initializationFailed the message is the underlying error's text and
// underlying() that error itself.
class CtcTokenizerError : public platform::KindedError<CtcTokenizerError, CtcTokenizerErrorKind> {
public:
    static CtcTokenizerError tokenizerNotFound(const std::filesystem::path& folder)
    {
        return {Kind::tokenizerNotFound, folder.string(), "tokenizer.json not found at " + folder.string()};
    }
    static CtcTokenizerError missingFile(const std::string& name, const std::filesystem::path& folder)
    {
        // The detail is the bare file name here, not the folder as in tokenizerNotFound; the
        // folder appears only in the sentence.
        return {Kind::missingFile, name, "Missing required file '" + name + "' in " + folder.string()};
    }
    // From inside a catch block: the error being handled.
    static CtcTokenizerError initializationFailed(const std::exception& error)
    {
        // A named object rather than a braced return, because underlying_ has to be set after
        // construction.
        CtcTokenizerError wrapped{Kind::initializationFailed, error.what(),
            std::string("Failed to initialize HuggingFace tokenizer: ") + error.what()};
        // current_exception keeps the error's full dynamic type, which a copy made through the
        // std::exception reference would lose. Outside a catch block it gives null.
        wrapped.underlying_ = std::current_exception();
        return wrapped;
    }
    static CtcTokenizerError applicationSupportNotFound()
    {
        return {Kind::applicationSupportNotFound, {}, "Application Support directory not found"};
    }

    // The wrapped error of initializationFailed, for rethrowing; null otherwise.
    const std::exception_ptr& underlying() const { return underlying_; }

    // A new kind needs a row here and a larger count in the table's type.
    static constexpr platform::RawValueTable<Kind, 4> kindNames{"CtcTokenizerError", {{
                                                                                         {Kind::tokenizerNotFound, "tokenizerNotFound"},
                                                                                         {Kind::missingFile, "missingFile"},
                                                                                         {Kind::initializationFailed, "initializationFailed"},
                                                                                         {Kind::applicationSupportNotFound, "applicationSupportNotFound"},
                                                                                     }}};

private:
    CtcTokenizerError(Kind kind, std::string message, const std::string& text)
        : KindedError(kind, std::move(message), text)
    {
    }
    std::exception_ptr underlying_;
};

} // namespace zerrant
