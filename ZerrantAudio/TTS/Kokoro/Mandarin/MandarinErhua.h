#pragma once

#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinNormalizer.h"

#include <vector>

namespace zerrant::MandarinErhua {

// Folds each separate "er" syllable into the syllable before it (which gets
// the erhua flag and keeps its own tone); looks only at the bases.
void merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);

} // namespace zerrant::MandarinErhua
