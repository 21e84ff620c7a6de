#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/BpeTokenizer.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zerrant {

// The tokenizer of a CTC model folder, whose ids index that folder's CTC
// vocabulary (vocab.json): the tokenizer and the models must come from one
// folder. Immutable once loaded; safe to share between threads.
class CtcTokenizer {
public:
    // Reads folder/"tokenizer.json". Throws CtcTokenizerError:
    // tokenizerNotFound with the folder's path when the file is missing, and
    // initializationFailed around any error of reading it.
    static CtcTokenizer load(const std::filesystem::path& folder);
    // From defaultModelDirectory(); its error passes on unchanged.
    static CtcTokenizer load();
    // The 110M model's default folder, whichever variant a caller uses:
    // <Application Support>/ZerrantAudio/Models/parakeet-ctc-110m-coreml.
    // Throws CtcTokenizerError::applicationSupportNotFound when there is no
    // Application Support folder to be had.
    static std::filesystem::path defaultModelDirectory();

    std::vector<int64_t> encode(std::string_view text) const { return bpeTokenizer_.encode(text); }

    const BpeTokenizer& bpeTokenizer() const { return bpeTokenizer_; }

private:
    explicit CtcTokenizer(BpeTokenizer tokenizer)
        : bpeTokenizer_(std::move(tokenizer))
    {
    }

    BpeTokenizer bpeTokenizer_;
};

} // namespace zerrant
