#include "VondrelCore/AI/ToneExtractor.h"

#include "Platform/Text/TextCase.h"
#include "VondrelCore/AI/AIText.h"

#include <algorithm>
#include <map>

namespace vondrel {

using platform::lowercased;
using platform::trimmingHorizontalWhitespace;

namespace {

constexpr size_t kMostSignoffs = 3;
constexpr size_t kSignoffCharacterLimit = 50;
constexpr size_t kMostIdioms = 5;
constexpr int kLeastIdiomCount = 3;
constexpr size_t kShortestIdiom = 7;

// Texts counted, most frequent first; ties keep the order of first sight.
class Tally {
public:
    void add(const std::string& text)
    {
        auto [it, inserted] = counts_.try_emplace(text, 0);
        if (inserted)
            order_.push_back(text);
        ++it->second;
    }

    template <typename Keep>
    std::vector<std::string> mostFrequent(size_t limit, Keep keep) const
    {
        std::vector<std::string> kept;
        for (const auto& text : order_)
            if (keep(text, counts_.at(text)))
                kept.push_back(text);
        std::stable_sort(kept.begin(), kept.end(),
            [&](const std::string& a, const std::string& b) { return counts_.at(a) > counts_.at(b); });
        if (kept.size() > limit)
            kept.resize(limit);
        return kept;
    }

private:
    std::map<std::string, int> counts_;
    std::vector<std::string> order_;
};

std::vector<std::string> sentences(const std::vector<std::string>& samples)
{
    std::vector<std::string> found;
    for (const auto& sample : samples) {
        size_t start = 0;
        while (start <= sample.size()) {
            const size_t stop = std::min(sample.find_first_of(".!?", start), sample.size());
            auto piece = aitext::trimmingWhitespace(std::string_view(sample).substr(start, stop - start));
            if (!piece.empty())
                found.push_back(std::move(piece));
            start = stop + 1;
        }
    }
    return found;
}

template <size_t Count>
int markerHits(const std::string& searchText, const std::array<std::string_view, Count>& markers)
{
    return static_cast<int>(std::count_if(markers.begin(), markers.end(),
        [&](std::string_view marker) { return searchText.find(lowercased(marker)) != std::string::npos; }));
}

ToneProfile::Formality formality(int casual, int formal)
{
    if (casual >= 1 && casual >= formal + 2)
        return ToneProfile::Formality::casual;
    if (formal >= 1 && formal >= casual + 2)
        return ToneProfile::Formality::formal;
    return ToneProfile::Formality::neutral;
}

std::vector<std::string> signoffs(const std::vector<std::string>& samples)
{
    Tally closings;
    for (const auto& sample : samples) {
        std::string last;
        for (const auto& line : aitext::splitAtLineEnds(sample)) {
            auto trimmed = trimmingHorizontalWhitespace(line);
            if (!trimmed.empty())
                last = std::move(trimmed);
        }
        if (!last.empty() && aitext::characterCount(last) < kSignoffCharacterLimit)
            closings.add(last);
    }
    return closings.mostFrequent(kMostSignoffs, [](const std::string&, int) { return true; });
}

std::vector<std::string> idioms(const std::string& searchText)
{
    const auto words = aitext::splitAtNonAlphanumerics(searchText);
    Tally phrases;
    for (size_t i = 0; i + 1 < words.size(); ++i)
        phrases.add(words[i] + " " + words[i + 1]);
    return phrases.mostFrequent(kMostIdioms, [](const std::string& phrase, int count) {
        return count >= kLeastIdiomCount && aitext::characterCount(phrase) >= kShortestIdiom;
    });
}

std::string description(double averageLength, ToneProfile::Formality formality, const std::vector<std::string>& signoffs)
{
    std::string text = "User ";
    text += averageLength < 8 ? "writes very brief sentences"
        : averageLength < 16  ? "writes concise sentences"
                              : "writes longer, more detailed sentences";
    text += ", uses a ";
    switch (formality) {
    case ToneProfile::Formality::casual: text += "casual and conversational tone"; break;
    case ToneProfile::Formality::neutral: text += "neutral, professional tone"; break;
    case ToneProfile::Formality::formal: text += "formal tone"; break;
    }
    if (!signoffs.empty())
        text += " typically signs off with \"" + signoffs.front() + "\"";
    return text + ".";
}

} // namespace

ToneProfile ToneExtractor::extract(const std::vector<std::string>& samples) const
{
    if (samples.empty())
        return {};

    ToneProfile profile;
    const auto found = sentences(samples);
    size_t words = 0;
    for (const auto& sentence : found)
        words += aitext::splitAtWhitespace(sentence).size();
    profile.averageSentenceLength = found.empty() ? 0 : double(words) / double(found.size());

    const std::string searchText = lowercased(aitext::joined(samples, " "));
    profile.formality = formality(markerHits(searchText, casualMarkers), markerHits(searchText, formalMarkers));
    profile.commonSignoffs = signoffs(samples);
    profile.idioms = idioms(searchText);
    profile.description = description(profile.averageSentenceLength, profile.formality, profile.commonSignoffs);
    return profile;
}

} // namespace vondrel
