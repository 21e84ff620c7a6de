/*
 * Both the pack's folder and its layer count are derived from the raw value, so renaming one can
 * change both.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLanguage.h"

namespace zerrant {

std::string repoSubdirectory(PocketTtsLanguage language) { return "v2/" + std::string(rawValue(language)); }

int layerCount(PocketTtsLanguage language) { return rawValue(language).ends_with("_24l") ? 24 : 6; }

std::string_view caseName(PocketTtsPrecision precision) { return precision == PocketTtsPrecision::int8 ? "int8" : "fp16"; }

} // namespace zerrant
