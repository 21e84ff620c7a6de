#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vondrel {

// Removes hesitations and verbal tics from one transcribed text and repairs
// the punctuation and capital letter the removal leaves behind.
namespace FillerWordCleaner {

// Longer phrases come before the shorter ones they contain.
inline constexpr std::array<std::string_view, 11> fillerPhrases = {
    "you know what I mean", "you know what", "I mean like", "you know", "I mean", "sort of", "kind of",
    "or something", "or whatever", "and stuff", "and things"};

inline constexpr std::array<std::string_view, 20> fillerWords = {"um", "umm", "ummm", "uh", "uhh", "uhhh", "eh",
    "er", "err", "ah", "ahh", "like", "so", "well", "basically", "literally", "actually", "honestly", "obviously",
    "right"};

// Removed only where a sentence starts.
inline constexpr std::array<std::string_view, 7> sentenceStartWords = {
    "so", "well", "like", "right", "actually", "honestly", "obviously"};

std::string clean(std::string_view text);

} // namespace FillerWordCleaner

} // namespace vondrel
