#pragma once

#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/Support/RawValues.h"

#include <string_view>

namespace zerrant {

// The two languages of the Kokoro voice. The raw value is also the word log
// lines print for the variant.
enum class KokoroAneVariant {
    english,
    mandarin
};

constexpr platform::RawValueTable<KokoroAneVariant, 2> rawValueTable(KokoroAneVariant)
{
    return {"KokoroAneVariant", {{
                                    {KokoroAneVariant::english, "english"},
                                    {KokoroAneVariant::mandarin, "mandarin"},
                                }}};
}

// "af_heart", "zf_001"
std::string_view defaultVoice(KokoroAneVariant variant);
// Repo::kokoroAne, Repo::kokoroAneZh: their folder names and sub-paths are
// the variant's local model folder and hub sub-folder.
Repo repo(KokoroAneVariant variant);

} // namespace zerrant
