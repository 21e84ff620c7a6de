/*
 * Holds built-in tables of languages and of the models listed for each device group, plus a helper
 * that strips token markers. Each table is a function-local static, built on the first call and
 * shared by reference from then on; C++ makes that first build thread-safe. languageCodes() is
 * derived from languages(), and knownModels() reads the fallback configuration, so calling either
 * builds the table it rests on. Model rows are written in short form and expanded by whisper() and
 * entry().
 */
#include "Quarlek/Models/Constants.h"

#include <utility>

namespace quarlek::Constants {

// Keys are lowercase English names and the map compares them exactly, so "English" is not found.
// Several names may share a code: "burmese" and "myanmar" both give "my", so going from a code
// back to a name is not unique.
const std::map<std::string, std::string>& languages()
{
    static const std::map<std::string, std::string> table{
        {"english", "en"},
        {"chinese", "zh"},
        {"german", "de"},
        {"spanish", "es"},
        {"russian", "ru"},
        {"korean", "ko"},
        {"french", "fr"},
        {"japanese", "ja"},
        {"portuguese", "pt"},
        {"turkish", "tr"},
        {"polish", "pl"},
        {"catalan", "ca"},
        {"dutch", "nl"},
        {"arabic", "ar"},
        {"swedish", "sv"},
        {"italian", "it"},
        {"indonesian", "id"},
        {"hindi", "hi"},
        {"finnish", "fi"},
        {"vietnamese", "vi"},
        {"hebrew", "he"},
        {"ukrainian", "uk"},
        {"greek", "el"},
        {"malay", "ms"},
        {"czech", "cs"},
        {"romanian", "ro"},
        {"danish", "da"},
        {"hungarian", "hu"},
        {"tamil", "ta"},
        {"norwegian", "no"},
        {"thai", "th"},
        {"urdu", "ur"},
        {"croatian", "hr"},
        {"bulgarian", "bg"},
        {"lithuanian", "lt"},
        {"latin", "la"},
        {"maori", "mi"},
        {"malayalam", "ml"},
        {"welsh", "cy"},
        {"slovak", "sk"},
        {"telugu", "te"},
        {"persian", "fa"},
        {"latvian", "lv"},
        {"bengali", "bn"},
        {"serbian", "sr"},
        {"azerbaijani", "az"},
        {"slovenian", "sl"},
        {"kannada", "kn"},
        {"estonian", "et"},
        {"macedonian", "mk"},
        {"breton", "br"},
        {"basque", "eu"},
        {"icelandic", "is"},
        {"armenian", "hy"},
        {"nepali", "ne"},
        {"mongolian", "mn"},
        {"bosnian", "bs"},
        {"kazakh", "kk"},
        {"albanian", "sq"},
        {"swahili", "sw"},
        {"galician", "gl"},
        {"marathi", "mr"},
        {"punjabi", "pa"},
        {"sinhala", "si"},
        {"khmer", "km"},
        {"shona", "sn"},
        {"yoruba", "yo"},
        {"somali", "so"},
        {"afrikaans", "af"},
        {"occitan", "oc"},
        {"georgian", "ka"},
        {"belarusian", "be"},
        {"tajik", "tg"},
        {"sindhi", "sd"},
        {"gujarati", "gu"},
        {"amharic", "am"},
        {"yiddish", "yi"},
        {"lao", "lo"},
        {"uzbek", "uz"},
        {"faroese", "fo"},
        {"haitian creole", "ht"},
        {"pashto", "ps"},
        {"turkmen", "tk"},
        {"nynorsk", "nn"},
        {"maltese", "mt"},
        {"sanskrit", "sa"},
        {"luxembourgish", "lb"},
        {"myanmar", "my"},
        {"tibetan", "bo"},
        {"tagalog", "tl"},
        {"malagasy", "mg"},
        {"assamese", "as"},
        {"tatar", "tt"},
        {"hawaiian", "haw"},
        {"lingala", "ln"},
        {"hausa", "ha"},
        {"bashkir", "ba"},
        {"javanese", "jw"},
        {"sundanese", "su"},
        {"cantonese", "yue"},
        // aliases
        {"burmese", "my"},
        {"valencian", "ca"},
        {"flemish", "nl"},
        {"haitian", "ht"},
        {"letzeburgesch", "lb"},
        {"pushto", "ps"},
        {"panjabi", "pa"},
        {"moldavian", "ro"},
        {"moldovan", "ro"},
        {"sinhalese", "si"},
        {"castilian", "es"},
        {"mandarin", "zh"},
    };
    return table;
}

// The set keeps each code once although aliases repeat it: "es" comes from both "spanish" and
// "castilian".
const std::set<std::string>& languageCodes()
{
    static const std::set<std::string> codes = [] {
        std::set<std::string> all;
        for (const auto& [name, code] : languages())
            all.insert(code);
        return all;
    }();
    return codes;
}

namespace {

// Expands short suffixes to full model names, in the order given: "tiny" becomes
// "openai_whisper-tiny", and "distil:large-v3_594MB" becomes
// "distil-whisper_distil-large-v3_594MB".
std::vector<std::string> whisper(std::initializer_list<const char*> suffixes)
{
    std::vector<std::string> names;
    for (const char* suffix : suffixes) {
        // The 7 in substr(7) below is the length of "distil:", so the two must change together.
        std::string_view text(suffix);
        // "distil:" marks the distilled models' prefix.
        if (text.starts_with("distil:"))
            names.push_back("distil-whisper_distil-" + std::string(text.substr(7)));
        else
            names.push_back("openai_whisper-" + std::string(text));
    }
    return names;
}

// Builds one device row. defaultModel must be a full name, as it isn't passed through whisper()
// here or in the rows below; the last ModelSupport member starts empty.
DeviceSupport entry(const char* chips, std::vector<std::string> identifiers, const char* defaultModel,
    std::vector<std::string> supported)
{
    return DeviceSupport{chips, std::move(identifiers), ModelSupport{defaultModel, std::move(supported), {}}};
}

} // namespace

const ModelSupportConfig& fallbackModelSupportConfig()
{
    // The lambda lets a const object be assembled in steps.
    static const ModelSupportConfig config = [] {
        // Shared by the A16 and A15 rows, each of which gets its own copy. Its large models appear
        // only in variants with a size suffix.
        const auto l14 = whisper({"tiny", "tiny.en", "base", "base.en", "small", "small.en", "large-v2_949MB",
            "large-v2_turbo_955MB", "large-v3_947MB", "large-v3_turbo_954MB",
            "distil:large-v3_594MB", "distil:large-v3_turbo_600MB", "large-v3-v20240930_626MB",
            "large-v3-v20240930_turbo_632MB"});
        // Each default model is also in its row's supported list; keep that when editing, since
        // nothing here checks it. Identifiers may be bare, such as "iPhone13", or carry a number
        // after a comma, such as "iPad13,1". The bare "iPad15" in the M2 row is a prefix of
        // "iPad15,7" in the A16 row, so look at how identifiers are matched before changing
        // either.
        std::vector<DeviceSupport> entries{
            entry("A12, A13, S9, S10", {"iPhone11", "iPhone12", "iPad12,1", "iPad12,2", "Watch7", "Watch8"},
                "openai_whisper-tiny", whisper({"base", "base.en", "tiny", "tiny.en"})),
            entry("A16, A17 Pro, A18",
                {"iPhone15", "iPhone16", "iPhone17", "iPad15,7", "iPad15,8", "iPad16,1", "iPad16,2"},
                "openai_whisper-base", l14),
            entry("M1",
                {"MacBookPro17,1", "MacBookPro18,1", "MacBookPro18,2", "MacBookPro18,3", "MacBookPro18,4",
                    "MacBookAir10,1", "Macmini9,1", "iMac21,1", "iMac21,2", "Mac13", "iPad13,4", "iPad13,5",
                    "iPad13,6", "iPad13,7", "iPad13,8", "iPad13,9", "iPad13,10", "iPad13,11", "iPad13,16",
                    "iPad13,17"},
                "openai_whisper-large-v3-v20240930_626MB",
                whisper({"tiny", "tiny.en", "base", "base.en", "small", "small.en", "large-v2", "large-v2_949MB",
                    "large-v3", "large-v3_947MB", "distil:large-v3", "distil:large-v3_594MB",
                    "large-v3-v20240930_626MB"})),
            entry("M2, M3, M4",
                {"Mac14", "Mac15", "Mac16", "iPad14,3", "iPad14,4", "iPad14,5", "iPad14,6", "iPad14,8",
                    "iPad14,9", "iPad14,10", "iPad14,11", "iPad15", "iPad16"},
                "openai_whisper-large-v3-v20240930",
                whisper({"tiny", "tiny.en", "base", "base.en", "small", "small.en", "large-v2", "large-v2_949MB",
                    "large-v2_turbo", "large-v2_turbo_955MB", "large-v3", "large-v3_947MB", "large-v3_turbo",
                    "large-v3_turbo_954MB", "distil:large-v3", "distil:large-v3_594MB",
                    "distil:large-v3_turbo", "distil:large-v3_turbo_600MB", "large-v3-v20240930",
                    "large-v3-v20240930_turbo", "large-v3-v20240930_626MB",
                    "large-v3-v20240930_turbo_632MB"})),
            entry("A14", {"iPhone13", "iPad13,1", "iPad13,2", "iPad13,18", "iPad13,19"}, "openai_whisper-base",
                whisper({"tiny", "tiny.en", "base", "base.en", "small", "small.en"})),
            entry("A15", {"iPhone14", "iPad14,1", "iPad14,2"}, "openai_whisper-base", l14),
        };
        return ModelSupportConfig("quarlek-coreml-fallback", "0.4", std::move(entries), false);
    }();
    return config;
}

// The reference points into the static configuration, so it stays valid after the call.
const std::vector<std::string>& knownModels() { return fallbackModelSupportConfig().knownModels; }

// Turns "<|en|>" into "en": first is 2, last is 3, and substr takes 2 characters. The result is a
// view into the caller's text, so that text must outlive it.
std::string_view trimLanguageTokenMarkers(std::string_view token)
{
    // Used as a set of characters, not a sequence: any run of them at either end goes, while one
    // in the middle stays.
    constexpr std::string_view markers = "<|>";
    const auto first = token.find_first_not_of(markers);
    // Empty text, or text made only of markers, ends here; going on would pass npos to substr,
    // which throws.
    if (first == std::string_view::npos)
        return {};
    const auto last = token.find_last_not_of(markers);
    return token.substr(first, last - first + 1);
}

} // namespace quarlek::Constants
