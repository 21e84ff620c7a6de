#pragma once

#include <map>
#include <string>

namespace zerrant {

// A diarization error rate with its parts, all durations in seconds.
struct DERResult {
    // (confusion + falseAlarm + miss) / totalRefSpeech, a fraction; 0 without reference speech.
    double der = 0.0;
    double confusion = 0.0;
    double falseAlarm = 0.0;
    double miss = 0.0;
    // Scored reference speech, counted once per active reference speaker.
    double totalRefSpeech = 0.0;
    // Hypothesis label to the reference label it was matched with; unmatched labels are absent.
    std::map<std::string, std::string> mapping;

    bool operator==(const DERResult&) const = default;
};

} // namespace zerrant
