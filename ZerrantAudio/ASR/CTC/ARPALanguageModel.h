#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zerrant {

class ARPALineReader;

// A word-level back-off language model of order two, read from a text file
// in the ARPA n-gram format: its unigram and bigram sections, in natural
// logarithms. A plain value; it may be shared between threads once loaded.
struct ARPALanguageModel {
    // Both natural logarithms: the file's base-10 values times ln10.
    struct Entry {
        float logProb = 0;
        float backoff = 0;
        bool operator==(const Entry&) const = default;
    };

    // Looks words up by view as well as by string.
    struct WordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
    };
    template <typename Value>
    using WordTable = std::unordered_map<std::string, Value, WordHash, std::equal_to<>>;

    static constexpr float ln10 = 2.3025851F;
    // The log-probability of a word without a unigram entry.
    static constexpr float unseenLogProb = -23.026F;

    WordTable<Entry> unigrams;
    WordTable<WordTable<Entry>> bigrams; // first word, then second word

    // The category "ARPALanguageModel".
    static const AppLogger& logger();

    // Throws ARPAError::cannotOpen when the file cannot be opened, and the
    // read's platform::FileError when reading fails partway: a model is
    // complete or not made. Lines that are not UTF-8, are longer than
    // 1 MiB, or whose first field is not a number (or is NaN or +inf) are
    // skipped with a warning. Nothing after "\end\" is read.
    static ARPALanguageModel load(const std::filesystem::path& file);
    // The same over a reader already open.
    static ARPALanguageModel read(ARPALineReader& reader);

    // The bigram's log-probability when there is one; otherwise the previous
    // word's back-off (0 without one) plus the word's unigram log-probability
    // (unseenLogProb without one).
    float logProb(std::string_view word, std::optional<std::string_view> prevWord) const;
};

} // namespace zerrant
