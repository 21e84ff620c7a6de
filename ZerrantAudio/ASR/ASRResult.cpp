#include "ZerrantAudio/ASR/ASRResult.h"

#include "Platform/Values/JsonFields.h"

#include <utility>

namespace zerrant {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kResultFields{
    jsonField("text", &ASRResult::text),
    jsonField("confidence", &ASRResult::confidence),
    jsonField("duration", &ASRResult::duration),
    jsonField("processingTime", &ASRResult::processingTime),
    jsonField("tokenTimings", &ASRResult::tokenTimings),
    jsonField("performanceMetrics", &ASRResult::performanceMetrics),
    jsonField("ctcDetectedTerms", &ASRResult::ctcDetectedTerms),
    jsonField("ctcAppliedTerms", &ASRResult::ctcAppliedTerms),
};

} // namespace

float ASRResult::rtfx() const
{
    return static_cast<float>(duration) / static_cast<float>(processingTime);
}

ASRResult ASRResult::rescored(std::string newText, std::optional<std::vector<std::string>> detectedTerms,
    std::optional<std::vector<std::string>> appliedTerms) const
{
    ASRResult copy = *this;
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detectedTerms);
    copy.ctcAppliedTerms = std::move(appliedTerms);
    return copy;
}

void to_json(platform::Json& json, const ASRResult& result)
{
    kResultFields.encode(json, result);
}

void from_json(const platform::Json& json, ASRResult& result)
{
    ASRResult read;
    kResultFields.decode(json, read);
    result = std::move(read);
}

} // namespace zerrant
