#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Phoneme strings to the voice's symbol ids. Symbols are user-perceived
// characters: "'" + U+0329 is one symbol (174), the lone "'" another (175).
namespace zerrant::StyleTTS2TextCleaner {

inline constexpr std::string_view pad = "$";
// The 16 marks, the space last.
inline constexpr std::string_view punctuation = ";:,.!?¡¿—…\"«»“” ";
inline constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view ipaLetters
    = "ɑɐɒæɓʙβɔɕçɗɖðʤəɘɚɛɜɝɞɟʄɡɠɢʛɦɧħɥʜɨɪʝɭɬɫɮʟɱɯɰŋɳɲɴøɵɸθœɶʘɹɺɾɻʀʁɽʂʃʈʧʉʊʋⱱʌɣɤʍχʎʏʑʐʒʔʡʕʢǀǁǂǃˈˌːˑʼʴʰʱʲʷˠˤ˞↓↑→↗↘'̩'ᵻ";

// pad, then the characters of punctuation, letters and ipaLetters.
const std::vector<std::string>& symbols();
const std::unordered_map<std::string, int32_t>& symbolToId();
size_t symbolCount();
// The punctuation group's characters.
const std::vector<std::string>& punctuationCharacters();

// The id of each character that is a symbol, in order (others dropped), after
// the pad id 0 when prependPad is set.
std::vector<int32_t> encode(std::string_view phonemes, bool prependPad);

} // namespace zerrant::StyleTTS2TextCleaner
