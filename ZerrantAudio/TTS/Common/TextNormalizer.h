#pragma once

#include "ZerrantAudio/ASR/ASRResult.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zerrant {

// Text normalisation through an optional native library with a C interface
// (the nemo_* functions), found by name in the running process. Without it
// every operation passes the text through and the rule operations do
// nothing. Text handed to the library is well-formed UTF-8: ill-formed
// sequences read as U+FFFD. Nothing changes after construction, so any
// thread may call it; the native functions get no locking of their own.
class TextNormalizer {
public:
    // A symbol's address, or null when the process has none of that name.
    using SymbolLookup = std::function<void*(const char* name)>;

    static TextNormalizer& shared();
    // Looks the functions up in the running program (the dynamic loader's
    // handle of the program itself, never closed).
    TextNormalizer();
    explicit TextNormalizer(const SymbolLookup& lookup);

    bool isNativeAvailable() const { return isNativeAvailable_; }

    std::string normalize(std::string_view text) const;
    // The spoken-symbol pass, then the sentence function (else nemo_normalize).
    std::string normalizeSentence(std::string_view text) const;
    std::string normalizeSentence(std::string_view text, uint32_t maxSpan) const;
    // The result with its text as normalizeSentence gives it; a changed text
    // drops the performance metrics.
    ASRResult normalize(const ASRResult& result) const;

    void addRule(std::string_view pattern, std::string_view replacement) const;
    bool removeRule(std::string_view pattern) const;
    void clearRules() const;
    uint32_t ruleCount() const;
    std::optional<std::string> version() const;

    // Spaces collapse only when a piece is one of the nine spoken-symbol words.
    static std::string spokenSymbolPass(std::string_view text);

private:
    using NormalizeFunction = char* (*)(const char*);
    using NormalizeSpanFunction = char* (*)(const char*, uint32_t);
    using FreeFunction = void (*)(char*);
    using AddRuleFunction = void (*)(const char*, const char*);
    using RemoveRuleFunction = int32_t (*)(const char*);
    using ClearRulesFunction = void (*)();
    using RuleCountFunction = uint32_t (*)();
    using VersionFunction = const char* (*)();

    std::string handedBack(char* returned, const std::string& passed) const;

    AppLogger logger_;
    bool isNativeAvailable_ = false;
    NormalizeFunction nemoNormalize_ = nullptr;
    NormalizeFunction nemoNormalizeSentence_ = nullptr;
    NormalizeSpanFunction nemoNormalizeSentenceMaxSpan_ = nullptr;
    FreeFunction nemoFreeString_ = nullptr;
    AddRuleFunction nemoAddRule_ = nullptr;
    RemoveRuleFunction nemoRemoveRule_ = nullptr;
    ClearRulesFunction nemoClearRules_ = nullptr;
    RuleCountFunction nemoRuleCount_ = nullptr;
    VersionFunction nemoVersion_ = nullptr;
};

} // namespace zerrant
