/*
 * Builds the failures the speech engines throw or return, pairing each kind with a ready sentence.
 * A named factory takes one text, composes the sentence around it and passes kind, original text
 * and sentence to the KindedError base. The table of kind names sits beside the factories and has
 * to cover the same kinds.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

enum class TTSErrorKind {
    downloadFailed,
    corruptedModel,
    modelNotFound,
    processingFailed
};

// The synthesis engines' shared failure; every kind carries one text (a
// message or a model name) that what() builds the user's sentence from.
class TTSError : public platform::KindedError<TTSError, TTSErrorKind> {
public:
    // The sentence is finished in its own statement before the move, because a moved-from string
    // may be empty. For "timeout" it reads "Download failed: timeout", while "timeout" alone
    // travels as the carried text.
    static TTSError downloadFailed(std::string message)
    {
        std::string text = "Download failed: " + message;
        return TTSError(Kind::downloadFailed, std::move(message), text);
    }
    static TTSError corruptedModel(std::string name)
    {
        std::string text = "Model " + name + " is corrupted";
        return TTSError(Kind::corruptedModel, std::move(name), text);
    }
    static TTSError modelNotFound(std::string name)
    {
        std::string text = "Model " + name + " not found";
        return TTSError(Kind::modelNotFound, std::move(name), text);
    }
    static TTSError processingFailed(std::string message)
    {
        std::string text = "Processing failed: " + message;
        return TTSError(Kind::processingFailed, std::move(message), text);
    }

    // A new kind needs an entry here and a larger count, besides its own factory.
    static constexpr platform::RawValueTable<Kind, 4> kindNames{"TTSError", {{
                                                                                {Kind::downloadFailed, "downloadFailed"},
                                                                                {Kind::corruptedModel, "corruptedModel"},
                                                                                {Kind::modelNotFound, "modelNotFound"},
                                                                                {Kind::processingFailed, "processingFailed"},
                                                                            }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
