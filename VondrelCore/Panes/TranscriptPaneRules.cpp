/*
 * Decides whether a speaker's confidence is low, for the C++ map and for its QML form with text
 * keys that toQml() builds; both lookups share isLow().
 */
#include "VondrelCore/Panes/TranscriptPaneRules.h"

namespace vondrel {

namespace {

bool isLow(double confidence)
{
    // Exactly 0.5 is not low, 0.49 is.
    return confidence < TranscriptPaneRules::kLowConfidenceThreshold;
}

} // namespace

bool TranscriptPaneRules::isLowConfidence(const std::map<int64_t, double>& confidences, int64_t speakerLocalID)
{
    const auto entry = confidences.find(speakerLocalID);
    return entry != confidences.end() && isLow(entry->second);
}

bool TranscriptPaneRules::isLowConfidence(const QVariantMap& confidences, qint64 speakerLocalID)
{
    // Speaker 3 is found under "3", the key toQml() writes.
    const auto entry = confidences.find(QString::number(speakerLocalID));
    if (entry == confidences.end())
        return false;
    bool isNumber = false;
    const double confidence = entry->toDouble(&isNumber);
    // A value that does not convert to a number counts as confident, like a missing entry.
    return isNumber && isLow(confidence);
}

QVariantMap TranscriptPaneRules::toQml(const std::map<int64_t, double>& confidences)
{
    QVariantMap map;
    for (const auto& [speaker, confidence] : confidences)
        map.insert(QString::number(speaker), confidence);
    return map;
}

} // namespace vondrel
