#pragma once

#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinCustomLexicon.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinJiebaHmm.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinDict.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinNormalizer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

class AppLogger;
class MandarinG2pwModel;

// Chinese text to the Mandarin voice's phoneme string: numbers and
// punctuation normalised, words from the custom lexicon, the phrase and the
// single-character dictionaries, polyphones resolved by g2pW when it is
// there, then erhua and tone sandhi inside each group of syllables.
// phonemize() changes nothing, so one value may serve several threads.
struct MandarinG2P {
    struct Segment {
        enum class Kind { pinyin, syllables, punctuation, literal, bopomofoOverride };
        Kind kind = Kind::literal;
        // pinyin: tone-marked readings, one per syllable.
        std::vector<std::string> readings;
        // syllables: from the lexicon.
        std::vector<MandarinPinyinNormalizer::Syllable> syllables;
        // punctuation, literal, bopomofoOverride: written as it is.
        std::string text;
    };
    struct PolyphoneTarget {
        size_t segmentIdx = 0;
        size_t charPos = 0;
    };
    struct Segmentation {
        std::vector<Segment> segments;
        std::vector<PolyphoneTarget> targets;
    };

    // Shared: a pipeline with another lexicon is a cheap copy.
    std::shared_ptr<const MandarinPinyinDict> dict;
    std::optional<MandarinJiebaHmm> jiebaHmm;
    std::shared_ptr<MandarinG2pwModel> g2pw;
    MandarinCustomLexicon customLexicon;

    MandarinG2P(MandarinPinyinDict dict, std::optional<MandarinJiebaHmm> jiebaHmm, std::shared_ptr<MandarinG2pwModel> g2pw);
    MandarinG2P(MandarinPinyinDict dict, MandarinCustomLexicon customLexicon);

    // Throws KokoroAneError::inputProcessingFailed for text that is empty
    // after normalising or gives no phonemes; g2pW failures fall back to the
    // dictionary with one warning.
    std::string phonemize(std::string_view text) const;

    Segmentation segment(const std::vector<std::string>& characters) const;

    // Any ideograph of U+4E00…U+9FFF or U+3400…U+4DBF.
    static bool containsHan(std::string_view text);
    // Full-width and ideographic punctuation to the ASCII set, white space
    // runs to one space, trimmed.
    static std::string normalizePunctuation(std::string_view text);
    static const AppLogger& logger();
};

} // namespace zerrant
