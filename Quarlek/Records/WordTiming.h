#pragma once

#include "Platform/Values/Json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarlek {

// One word of a segment with its tokens, time span and probability.
struct WordTiming {
    std::string word;
    std::vector<int64_t> tokens;
    float start = 0;
    float end = 0;
    float probability = 0;

    float duration() const { return end - start; }

    // Every field; words by canonical equivalence, floats by value.
    friend bool operator==(const WordTiming& a, const WordTiming& b);
    // Agrees with ==.
    std::size_t hashValue() const;
};

void to_json(platform::Json& json, const WordTiming& word);
void from_json(const platform::Json& json, WordTiming& word);

} // namespace quarlek
