#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/ContextBiasingConstants.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModelVariant.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyTerm.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

struct CtcTokenizedVocabulary;

// A custom vocabulary with the thresholds it is rescored with: the form the
// keyword spotter, the rescorer and the streaming recogniser work on. A plain
// value; nothing is checked on construction.
struct CustomVocabularyContext {
    std::vector<CustomVocabularyTerm> terms;
    float alpha = ContextBiasingConstants::defaultAlpha;
    float minCtcScore = ContextBiasingConstants::defaultMinVocabCtcScore;
    float minSimilarity = ContextBiasingConstants::defaultMinSimilarity;
    float minCombinedConfidence = ContextBiasingConstants::defaultMinCombinedConfidence;
    // Terms with fewer characters are neither spotted nor rescored.
    int64_t minTermLength = 3;

    // Reads a JSON vocabulary file (CustomVocabularyConfig). Thresholds the
    // file leaves out take the defaults above. Each term's text is sanitised
    // and its warnings logged under "CustomVocabulary"; a term empty after
    // sanitising is skipped, and so are aliases that sanitise to nothing.
    // Throws platform::FileError for a file that cannot be read and
    // platform::JsonError for one that does not decode: no partial vocabulary.
    static CustomVocabularyContext load(const std::filesystem::path& file);

    // Reads the text format: one term per line, optionally followed by ":"
    // and comma-separated aliases; lines starting with "#" are comments.
    // Every term gets weight 10 and the thresholds are the defaults. Bad
    // lines are skipped silently; logs nothing. Throws platform::FileError
    // for a file that cannot be read or is not valid UTF-8.
    static CustomVocabularyContext loadFromSimpleFormat(const std::filesystem::path& file);

    // Makes sure the variant's CTC set is in its default folder (fetching it
    // otherwise), loads it, reads the text-format file as
    // loadFromSimpleFormat does and gives each term the CTC token ids of the
    // set's own tokenizer (tokenIds absent; a term that encodes to nothing is
    // dropped). The errors of the download, the model load, the file and the
    // tokenizer pass on unchanged, in that order. Include
    // CtcTokenizedVocabulary.h to use the result.
    static CtcTokenizedVocabulary loadWithCtcTokens(const std::filesystem::path& file, CtcModelVariant variant);

    struct SanitizedText {
        std::string text;
        std::vector<std::string> warnings;
    };
    // Removes tabs, line breaks and other white space but the plain space
    // from a text holding control or format characters, and warns of those,
    // of diacritics, of digits and of characters other than letters, marks,
    // spaces, tabs, "-" and "'". Trims nothing and keeps the case.
    static SanitizedText sanitizeTermText(std::string_view text);

    friend bool operator==(const CustomVocabularyContext&, const CustomVocabularyContext&) = default;
};

} // namespace zerrant
