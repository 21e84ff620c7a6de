/*
 * Builds the tokenizer file names of a language from one prefix, with a fixed list for Mandarin,
 * and tells which JSON shape a given file name must have.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizerFiles.h"

namespace zerrant::MagpieTokenizerFiles {

std::string prefix(MagpieLanguage language)
{
    switch (language) {
    case MagpieLanguage::english: return "english_phoneme";
    case MagpieLanguage::spanish: return "spanish_phoneme";
    case MagpieLanguage::german: return "german_phoneme";
    case MagpieLanguage::french: return "french_chartokenizer";
    case MagpieLanguage::italian: return "italian_phoneme";
    case MagpieLanguage::vietnamese: return "vietnamese_phoneme";
    case MagpieLanguage::mandarin: return "mandarin_phoneme";
    case MagpieLanguage::hindi: return "hindi_chartokenizer";
    }
    // Reached only by a value outside the enum; files() would then build names from an empty
    // prefix.
    return {};
}

std::vector<std::string> files(MagpieLanguage language)
{
    // The prefix may itself end in "phoneme", so English yields english_phoneme_token2id.json and
    // english_phoneme_phoneme_dict.json.
    const auto p = prefix(language);
    switch (language) {
    case MagpieLanguage::french:
    case MagpieLanguage::hindi: return {p + "_token2id.json"};
    case MagpieLanguage::german: return {p + "_token2id.json", p + "_phoneme_dict.json", p + "_heteronyms.json"};
    // Spelled out because the pypinyin and jieba names do not start with the Mandarin prefix.
    case MagpieLanguage::mandarin:
        return {"mandarin_phoneme_token2id.json", "mandarin_phoneme_pinyin_dict.json", "mandarin_phoneme_tone_dict.json",
            "mandarin_phoneme_ascii_letter_dict.json", "mandarin_pypinyin_char_dict.json",
            "mandarin_pypinyin_phrase_dict.json", "mandarin_jieba_dict.json"};
    default: return {p + "_token2id.json", p + "_phoneme_dict.json"};
    }
}

FileShape shape(std::string_view name)
{
    if (name == "mandarin_jieba_dict.json")
        return FileShape::anyValue;
    // Any name not recognised here counts as an object table.
    return name.ends_with("_heteronyms.json") ? FileShape::array : FileShape::object;
}

} // namespace zerrant::MagpieTokenizerFiles
