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
    // What the speaker sounds like: the unit-length mean of the diarizer's
    // voices of the speakers the user gave this name. Empty while no rename
    // came with a voice; such a speaker is never recognised by voice.
    std::vector<float> voice;

    // Every field, text by canonical equivalence: hence not defaulted.
    bool operator==(const LearnedSpeaker& other) const;

    // Folds in the voice of one more speaker given this name, weighing the
    // voice held so far as `earlier` such speakers (at least one).
    void learnVoice(const std::vector<float>& heard, int64_t earlier);
};

// The cosine of the angle between two voices: 1 for the same direction; 0
// when either is empty or zero, or their sizes differ.
double voiceSimilarity(const std::vector<float>& a, const std::vector<float>& b);

void to_json(platform::Json& json, const LearnedSpeaker& speaker);
// "voice", written only when not empty, may be missing (files written
// before voices were kept); every other key is required. Throws
// platform::JsonError.
void from_json(const platform::Json& json, LearnedSpeaker& speaker);

} // namespace vondrel
