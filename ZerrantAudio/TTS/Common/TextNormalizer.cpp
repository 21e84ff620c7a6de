/*
 * Finds the nemo_* functions once, at construction, and afterwards routes text through whichever
 * of them exist. Incoming text is decoded to well-formed UTF-8, for sentences also run through the
 * spoken-symbol pass, then given to the native function, whose returned string is copied and
 * released in handedBack. Three functions are required for the native path to count as available;
 * the others are optional and are tested where they are used.
 */
#include "ZerrantAudio/TTS/Common/TextNormalizer.h"

#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/TextCase.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <dlfcn.h>

namespace zerrant {

namespace {

constexpr std::array<std::string_view, 9> spokenSymbolWords{
    "period", "dash", "colon", "pipe", "slash", "dot", "plus", "hash", "percent"};

// The handle is opened on the first call and shared by later ones, as a function-local static is
// initialised once even with several threads.
void* programSymbol(const char* name)
{
    // The program itself and every library loaded into it; kept open for the
    // life of the process, as the functions found stay in use.
    static void* const program = ::dlopen(nullptr, RTLD_NOW);
    return program ? ::dlsym(program, name) : nullptr;
}

// The cast checks nothing: Function must match the native signature exactly. A null address stays
// null, which is what the callers test for.
template <typename Function>
Function entryPoint(const TextNormalizer::SymbolLookup& lookup, const char* name)
{
    return reinterpret_cast<Function>(lookup(name));
}

} // namespace

// The lookup runs on the first call only, so a library loaded after that goes unnoticed by this
// instance.
TextNormalizer& TextNormalizer::shared()
{
    static TextNormalizer normalizer;
    return normalizer;
}

TextNormalizer::TextNormalizer()
    : TextNormalizer(SymbolLookup(programSymbol))
{
}

// The three required functions are held in locals until all are found. If one is missing the
// constructor returns early with every pointer still null, so the rule functions stay unused too,
// even where the process has them.
TextNormalizer::TextNormalizer(const SymbolLookup& lookup)
    : logger_("ZerrantAudio", "ITN")
{
    const auto normalize = entryPoint<NormalizeFunction>(lookup, "nemo_normalize");
    if (!normalize)
        return;
    const auto freeString = entryPoint<FreeFunction>(lookup, "nemo_free_string");
    if (!freeString)
        return;
    const auto version = entryPoint<VersionFunction>(lookup, "nemo_version");
    if (!version)
        return;
    nemoNormalize_ = normalize;
    nemoFreeString_ = freeString;
    nemoVersion_ = version;
    // From here on a null is acceptable: each of these members is checked before it is called.
    nemoNormalizeSentence_ = entryPoint<NormalizeFunction>(lookup, "nemo_normalize_sentence");
    nemoNormalizeSentenceMaxSpan_ = entryPoint<NormalizeSpanFunction>(lookup, "nemo_normalize_sentence_with_max_span");
    nemoAddRule_ = entryPoint<AddRuleFunction>(lookup, "nemo_add_rule");
    nemoRemoveRule_ = entryPoint<RemoveRuleFunction>(lookup, "nemo_remove_rule");
    nemoClearRules_ = entryPoint<ClearRulesFunction>(lookup, "nemo_clear_rules");
    nemoRuleCount_ = entryPoint<RuleCountFunction>(lookup, "nemo_rule_count");
    isNativeAvailable_ = true;
}

// Takes ownership of `returned`, which must come from a native normalize call. Null means no
// result, and the caller gets back the text it passed in, already decoded and, for sentences,
// already through the symbol pass.
std::string TextNormalizer::handedBack(char* returned, const std::string& passed) const
{
    if (!returned)
        return passed;
    // The copy has to come before the release, since the native buffer is gone afterwards.
    std::string copy = platform::decodeLossy(returned);
    nemoFreeString_(returned);
    return copy;
}

std::string TextNormalizer::normalize(std::string_view text) const
{
    if (!isNativeAvailable_ || !nemoNormalize_ || !nemoFreeString_)
        return std::string(text);
    // The native side reads up to the first NUL, so one inside the text would cut it short. The
    // decoded string is kept in a local because both the pointer and the fallback depend on it.
    const std::string passed = platform::decodeLossyWithoutNul(text);
    return handedBack(nemoNormalize_(passed.c_str()), passed);
}

std::string TextNormalizer::normalizeSentence(std::string_view text) const
{
    if (!isNativeAvailable_)
        return std::string(text);
    const std::string passed = spokenSymbolPass(platform::decodeLossyWithoutNul(text));
    // Without the release function a native result could not be given back, so the library is not
    // called.
    if (!nemoFreeString_)
        return passed;
    if (nemoNormalizeSentence_)
        return handedBack(nemoNormalizeSentence_(passed.c_str()), passed);
    if (nemoNormalize_)
        return handedBack(nemoNormalize_(passed.c_str()), passed);
    return passed;
}

std::string TextNormalizer::normalizeSentence(std::string_view text, uint32_t maxSpan) const
{
    if (!isNativeAvailable_)
        return std::string(text);
    // The fallback passes on the original text, not a prepared one, because the other overload
    // does the decoding and the symbol pass itself. maxSpan has no effect on that path.
    if (!nemoNormalizeSentenceMaxSpan_ || !nemoFreeString_)
        return normalizeSentence(text);
    const std::string passed = spokenSymbolPass(platform::decodeLossyWithoutNul(text));
    return handedBack(nemoNormalizeSentenceMaxSpan_(passed.c_str(), maxSpan), passed);
}

// Any difference counts as a change, including one made only by decoding or by collapsed spaces.
// Equal text returns a plain copy that keeps its metrics.
ASRResult TextNormalizer::normalize(const ASRResult& result) const
{
    std::string text = normalizeSentence(result.text);
    if (text == result.text)
        return result;
    ASRResult normalized = result;
    normalized.text = std::move(text);
    normalized.performanceMetrics.reset();
    return normalized;
}

// The decoded temporaries live until the end of the full call expression, so both pointers are
// valid during the call but not after it.
void TextNormalizer::addRule(std::string_view pattern, std::string_view replacement) const
{
    if (nemoAddRule_)
        nemoAddRule_(platform::decodeLossyWithoutNul(pattern).c_str(), platform::decodeLossyWithoutNul(replacement).c_str());
}

// False covers both a missing native function and a native result of 0.
bool TextNormalizer::removeRule(std::string_view pattern) const
{
    return nemoRemoveRule_ && nemoRemoveRule_(platform::decodeLossyWithoutNul(pattern).c_str()) != 0;
}

void TextNormalizer::clearRules() const
{
    if (nemoClearRules_)
        nemoClearRules_();
}

uint32_t TextNormalizer::ruleCount() const { return nemoRuleCount_ ? nemoRuleCount_() : 0; }

std::optional<std::string> TextNormalizer::version() const
{
    if (!isNativeAvailable_ || !nemoVersion_)
        return std::nullopt;
    // This string is const and stays with the library: unlike normalized text it is copied but not
    // released.
    const char* text = nemoVersion_();
    if (!text)
        return std::nullopt;
    return platform::decodeLossy(text);
}

// Changes spacing only; the words themselves stay as written. A piece must equal a listed word
// once lower-cased, so "Dash" triggers the rejoining while "dash," does not.
std::string TextNormalizer::spokenSymbolPass(std::string_view text)
{
    // Only U+0020 splits: tabs and line breaks stay inside the pieces.
    const auto pieces = StringUtils::piecesBetween(text, ' ');
    const bool spoken = std::any_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
        const std::string lower = platform::lowercased(piece);
        return std::find(spokenSymbolWords.begin(), spokenSymbolWords.end(), lower) != spokenSymbolWords.end();
    });
    if (!spoken)
        return std::string(text);
    std::string joined;
    for (const auto piece : pieces) {
        if (!joined.empty())
            joined += ' ';
        joined += piece;
    }
    return joined;
}

} // namespace zerrant
