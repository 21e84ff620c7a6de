#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::testsupport {
class LoopbackHub;
}

namespace zerrant::testsupport {

// Tiny stand-ins for the two G2P encoder-decoders, with the feature names
// and types the models use.
//
// English: the encoder hands its input ids on as floats [1, N, 1]; at step n
// the decoder scores highest the phoneme id `phonemeOfGrapheme` gives the id
// of character n, then EOS after the last character. It asserts that
// "position_ids" hold i + 2 and "causal_mask" −10000 above the diagonal and
// 0 elsewhere, so a wrong input fails the prediction.
//
// Multilingual: the encoder hands its ids on as floats [1, L, 1] (and
// asserts an all-ones mask); the decoder echoes the word's byte tokens after
// the tag's ": ", then 1 — or, given a script, emits its tokens, then 1.
namespace G2PTinyModels {

struct English {
    // Index: grapheme id; value: the phoneme id emitted for it. Empty: the
    // table of englishVocabularyJson() (grapheme g → g + 30).
    std::vector<int32_t> phonemeOfGrapheme;
    int32_t eosTokenId = 2;
    int64_t vocabularySize = 64;
    enum class Ending {
        afterWord,
        never,
        atOnce
    };
    Ending ending = Ending::afterWord;
    int32_t neverEndingId = 40;
    // A second id scored exactly as high as every emitted one.
    std::optional<int32_t> tieWith;
    // strided: [1, n, V] seen through a transpose of [1, V, n] storage.
    enum class Logits {
        perPosition,
        strided,
        noDimensions,
        onePosition
    };
    Logits logits = Logits::perPosition;
};

// "a" … "z" as 4 … 29; id_to_phoneme 34 … 59 as "a:" … "z:"; no token ids.
std::string englishVocabularyJson();
// The letters' phonemes in the default vocabulary: "h", "i" → "h:", "i:".
std::vector<std::string> englishPhonemes(const std::string& word);

std::filesystem::path writeEnglishEncoder(const std::filesystem::path& folder);
std::filesystem::path writeEnglishDecoder(const std::filesystem::path& folder, const English& options = {});
// Both models and, unless empty, the vocabulary (g2p_vocab.json) in `folder`.
void writeEnglish(const std::filesystem::path& folder, const English& options = {},
    const std::string& vocabularyJson = englishVocabularyJson());

struct Multilingual {
    // Tokens to emit in order before 1; empty: echo the word.
    std::vector<int32_t> script;
    bool neverEnds = false; // token 100 ("a") at every step
    bool echoTag = false;   // echo the whole tagged word
    int64_t vocabularySize = 300;
};

void writeMultilingual(const std::filesystem::path& folder, const Multilingual& options = {});
// The pair served as Repo::multilingualG2p's repository.
void serveMultilingual(platform::testsupport::LoopbackHub& hub, const Multilingual& options = {});
// The tokens that make the decoder emit these UTF-8 bytes.
std::vector<int32_t> byteTokens(const std::string& bytes);

} // namespace G2PTinyModels

} // namespace zerrant::testsupport
