#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinErhua.h"

namespace zerrant::MandarinErhua {

void merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables)
{
    if (syllables.size() < 2)
        return;
    // From the end down, so a merged pair is never looked at again.
    for (ptrdiff_t i = static_cast<ptrdiff_t>(syllables.size()) - 1; i >= 1;) {
        auto& previous = syllables[static_cast<size_t>(i - 1)];
        if (syllables[static_cast<size_t>(i)].base == "er" && !previous.base.empty() && previous.base != "er") {
            previous.erhua = true;
            syllables.erase(syllables.begin() + i);
            i -= 2;
        } else {
            i -= 1;
        }
    }
}

} // namespace zerrant::MandarinErhua
