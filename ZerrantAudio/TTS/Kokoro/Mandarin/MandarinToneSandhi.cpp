#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinToneSandhi.h"

#include <algorithm>

namespace zerrant::MandarinToneSandhi {

namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;

bool isBuBeforeFourth(const std::vector<Syllable>& s, size_t i)
{
    return s[i].base == "bu" && s[i].tone == 4 && s[i + 1].tone == 4;
}

bool isFirstToneYi(const Syllable& syllable) { return syllable.base == "yi" && syllable.tone == 1; }

// 一 before tone t; the neutral tone leaves it.
int yiToneBefore(int following, int current)
{
    if (following >= 1 && following <= 3)
        return 4;
    if (following == 4)
        return 2;
    return current;
}

// Every third tone of a run of two or more but the last becomes second tone.
void applyThirdToneRuns(std::vector<Syllable>& s, size_t begin, size_t end)
{
    size_t i = begin;
    while (i < end) {
        if (s[i].tone != 3) {
            ++i;
            continue;
        }
        size_t runEnd = i;
        while (runEnd < end && s[runEnd].tone == 3)
            ++runEnd;
        for (size_t k = i; k + 1 < runEnd; ++k)
            s[k].tone = 2;
        i = runEnd;
    }
}

} // namespace

void applyBasic(std::vector<Syllable>& s)
{
    if (s.size() < 2)
        return;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (isBuBeforeFourth(s, i))
            s[i].tone = 2;
        else if (isFirstToneYi(s[i]))
            s[i].tone = yiToneBefore(s[i + 1].tone, s[i].tone);
    }
    applyThirdToneRuns(s, 0, s.size());
}

void apply(std::vector<Syllable>& s, const std::vector<WordRange>& words, const std::vector<std::string>& tags)
{
    if (s.size() < 2)
        return;
    const size_t n = s.size();
    // Each word clamped to the list; a later word overrides an earlier one.
    std::vector<WordRange> clamped;
    clamped.reserve(words.size());
    std::vector<ptrdiff_t> wordOf(n, -1);
    for (size_t k = 0; k < words.size(); ++k) {
        const size_t lower = std::min(words[k].first, n);
        const size_t upper = std::clamp(words[k].second, lower, n);
        clamped.emplace_back(lower, upper);
        for (size_t i = lower; i < upper; ++i)
            wordOf[i] = static_cast<ptrdiff_t>(k);
    }
    const auto isLoneNumeral = [&](size_t i) {
        const ptrdiff_t k = wordOf[i];
        if (k < 0)
            return false;
        const auto& [lower, upper] = clamped[static_cast<size_t>(k)];
        return upper - lower == 1 && static_cast<size_t>(k) < tags.size()
            && tags[static_cast<size_t>(k)] == MandarinToneSandhiPOS::numeral;
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        if (isBuBeforeFourth(s, i)) {
            if (!(i > 0 && s[i - 1].base == s[i + 1].base))
                s[i].tone = 2;
        } else if (isFirstToneYi(s[i])) {
            if (!isLoneNumeral(i))
                s[i].tone = yiToneBefore(s[i + 1].tone, s[i].tone);
        }
    }
    for (const auto& [lower, upper] : clamped)
        applyThirdToneRuns(s, lower, upper);
    for (size_t k = 1; k < clamped.size(); ++k) {
        const auto& left = clamped[k - 1];
        const auto& right = clamped[k];
        if (left.first == left.second || right.first == right.second)
            continue;
        if (s[left.second - 1].tone == 3 && s[right.first].tone == 3)
            s[left.second - 1].tone = 2;
    }
}

} // namespace zerrant::MandarinToneSandhi
