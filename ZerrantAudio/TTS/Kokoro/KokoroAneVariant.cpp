/*
 * Gives a language variant its default voice and its model repository, each by a single
 * conditional.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVariant.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"

namespace zerrant {

std::string_view defaultVoice(KokoroAneVariant variant)
{
    return variant == KokoroAneVariant::mandarin ? KokoroAneConstants::defaultMandarinVoice
                                                 : KokoroAneConstants::defaultEnglishVoice;
}

Repo repo(KokoroAneVariant variant)
{
    // As in defaultVoice, any value other than mandarin falls to the English side.
    return variant == KokoroAneVariant::mandarin ? Repo::kokoroAneZh : Repo::kokoroAne;
}

} // namespace zerrant
