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
    jsonField("voice", &LearnedSpeaker::voice).whenAbsent([] { return std::vector<double>{}; }).omittedWhenEmpty(),
};

template <typename Value>
double norm(const std::vector<Value>& voice)
{
    double sum = 0;
    for (const Value value : voice)
        sum += double(value) * double(value);
    return std::sqrt(sum);
}

// Four decimals of a unit vector's components keep the cosine of two voices
// to about a thousandth, and the library file short; the JSON of a non-finite
// number would fail the save.
constexpr double kStoredSteps = 1e4;

template <typename Value>
std::vector<double> stored(const std::vector<Value>& voice)
{
    const double length = norm(voice);
    if (!(length > 0) || !std::isfinite(length))
        return {};
    std::vector<double> unit(voice.size());
    for (size_t i = 0; i < voice.size(); ++i)
        unit[i] = std::round(double(voice[i]) / length * kStoredSteps) / kStoredSteps;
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

void LearnedSpeaker::learnVoice(const std::vector<double>& heard, int64_t earlier)
{
    auto unit = stored(heard);
    if (unit.empty())
        return;
    if (voice.size() == unit.size()) {
        const double weight = static_cast<double>(std::max<int64_t>(earlier, 1));
        for (size_t i = 0; i < unit.size(); ++i)
            unit[i] = voice[i] * weight + unit[i];
        unit = stored(unit);
    }
    // A voice of another size comes from other speaker models: the newer one stays.
    if (!unit.empty())
        voice = std::move(unit);
}

std::vector<double> storedVoice(const std::vector<float>& voice) { return stored(voice); }

double voiceSimilarity(const std::vector<double>& a, const std::vector<double>& b)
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
