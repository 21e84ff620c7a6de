#pragma once

#include "Quarlek/LogitsFilters/LogitsFiltering.h"
#include "Quarlek/Tokenizer/SpecialTokens.h"

#include <optional>

namespace quarlek {

// The grammar of timestamp tokens: never the no-timestamps token; timestamps
// come in pairs and never go backwards; and a timestamp is forced when all
// timestamps together are more probable than the best text token.
class TimestampRulesFilter : public LogitsFiltering {
public:
    TimestampRulesFilter(SpecialTokens specialTokens, int64_t sampleBegin,
        std::optional<int64_t> maxInitialTimestampIndex, bool isModelMultilingual);

    const SpecialTokens specialTokens;
    const int64_t sampleBegin;
    // Kept for callers; no rule reads it.
    const std::optional<int64_t> maxInitialTimestampIndex;
    const bool isModelMultilingual;

    platform::MultiArray filterLogits(const platform::MultiArray& logits,
        const std::vector<int64_t>& tokens) const override;

    // Where the window's own output starts: `sampleBegin`, and for a
    // multilingual model not before the task token, which must stand among
    // the three tokens from the start of transcript on (the first three when
    // there is none; nothing when it is not there). Previous text before the
    // start of transcript moves the task token on, not the rules off.
    std::optional<int64_t> firstSampledIndex(const std::vector<int64_t>& tokens) const;
};

} // namespace quarlek
