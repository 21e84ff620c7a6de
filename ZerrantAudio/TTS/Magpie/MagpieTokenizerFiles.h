#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"

#include <string>
#include <vector>

// The tokenizer data files of each language, in download order.
namespace zerrant::MagpieTokenizerFiles {

std::string prefix(MagpieLanguage language);
std::vector<std::string> files(MagpieLanguage language);

} // namespace zerrant::MagpieTokenizerFiles
