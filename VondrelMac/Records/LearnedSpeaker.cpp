#include "VondrelMac/Records/LearnedSpeaker.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Values/JsonFields.h"

#include <algorithm>
#include <cmath>

namespace vondrel {

using platform::canonicallyEqual;

namespace {

using platform::jsonField;

constexpr platform::JsonFields kLearnedSpeakerFields{
    jsonField("name", &LearnedSpeaker::name),
    jsonField("recordingCount", &LearnedSpeaker::recordingCount),
    jsonField("lastSeen", &LearnedSpeaker::lastSeen),
    jsonField("voice", &LearnedSpeaker::voice).whenAbsent([] { return std::vector<float>{}; }).omittedWhenEmpty(),
};

double norm(const std::vector<float>& voice)
{
    double sum = 0;
    for (const float value : voice)
        sum += double(value) * double(value);
    return std::sqrt(sum);
}

// Scaled to length 1; empty for a zero or unusable voice.
std::vector<float> unitLength(const std::vector<float>& voice)
{
    const double length = norm(voice);
    if (!(length > 0) || !std::isfinite(length))
        return {};
    std::vector<float> unit(voice.size());
    for (size_t i = 0; i < voice.size(); ++i)
        unit[i] = static_cast<float>(voice[i] / length);
    return unit;
}

} // namespace

bool LearnedSpeaker::operator==(const LearnedSpeaker& other) const
{
    // Binding every field stops the build when one is added and not compared.
    const auto& [otherName, otherRecordingCount, otherLastSeen, otherVoice] = other;
    return canonicallyEqual(name, otherName) && recordingCount == otherRecordingCount && lastSeen == otherLastSeen
        && voice == otherVoice;
}

void LearnedSpeaker::learnVoice(const std::vector<float>& heard, int64_t earlier)
{
    auto unit = unitLength(heard);
    if (unit.empty())
        return;
    if (voice.size() == unit.size()) {
        const auto held = unitLength(voice);
        const double weight = static_cast<double>(std::max<int64_t>(earlier, 1));
        for (size_t i = 0; i < unit.size() && !held.empty(); ++i)
            unit[i] = static_cast<float>(held[i] * weight + unit[i]);
        unit = unitLength(unit);
    }
    // A voice of another size comes from other speaker models: the newer one stays.
    if (!unit.empty())
        voice = std::move(unit);
}

double voiceSimilarity(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.empty() || a.size() != b.size())
        return 0;
    double dot = 0;
    for (size_t i = 0; i < a.size(); ++i)
        dot += double(a[i]) * double(b[i]);
    const double lengths = norm(a) * norm(b);
    return lengths > 0 && std::isfinite(dot / lengths) ? dot / lengths : 0;
}

void to_json(platform::Json& json, const LearnedSpeaker& speaker) { kLearnedSpeakerFields.encode(json, speaker); }

void from_json(const platform::Json& json, LearnedSpeaker& speaker) { kLearnedSpeakerFields.decode(json, speaker); }

} // namespace vondrel
