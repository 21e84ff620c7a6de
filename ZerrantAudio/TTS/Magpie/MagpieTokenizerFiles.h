#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"

#include <string>
#include <string_view>
#include <vector>

// The tokenizer data files of each language, in download order.
namespace zerrant::MagpieTokenizerFiles {

std::string prefix(MagpieLanguage language);
std::vector<std::string> files(MagpieLanguage language);

// The JSON a tokenizer reads a file as: a heteronym list is an array, the
// other tables objects; a file no tokenizer reads (the jieba dictionary) may
// be any JSON value.
enum class FileShape {
    object,
    array,
    anyValue
};
FileShape shape(std::string_view name);

} // namespace zerrant::MagpieTokenizerFiles
