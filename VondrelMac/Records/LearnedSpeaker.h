#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vondrel {

// A speaker name remembered across recordings.
struct LearnedSpeaker {
    std::string name;
    int64_t recordingCount = 0;
    platform::Date lastSeen;
    // What the speaker sounds like: the mean of the stored voices
    // (storedVoice) of the speakers the user gave this name, stored the same
    // way. Empty while no rename came with a voice; such a speaker is never
    // recognised by voice.
    std::vector<double> voice;

    // Every field, text by canonical equivalence: hence not defaulted.
    bool operator==(const LearnedSpeaker& other) const;

    // Folds in the voice of one more speaker given this name, weighing the
    // voice held so far as `earlier` such speakers (at least one).
    void learnVoice(const std::vector<double>& heard, int64_t earlier);
};

// A diarizer's voice of a speaker as the library keeps it: scaled to length
// 1, each component to four decimals. Empty for a voice that is empty, zero
// or not finite throughout.
std::vector<double> storedVoice(const std::vector<float>& voice);

// The cosine of the angle between two voices: 1 for the same direction; 0
// when either is empty or zero, or their sizes differ.
double voiceSimilarity(const std::vector<double>& a, const std::vector<double>& b);

void to_json(platform::Json& json, const LearnedSpeaker& speaker);
// "voice", written only when not empty, may be missing (files written
// before voices were kept); every other key is required. Throws
// platform::JsonError.
void from_json(const platform::Json& json, LearnedSpeaker& speaker);

} // namespace vondrel
