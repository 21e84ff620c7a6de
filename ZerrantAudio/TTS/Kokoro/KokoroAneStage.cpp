/*
 * Maps a stage to the name of its model file with one switch over constants kept in ModelNames.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneStage.h"

#include "ZerrantAudio/Models/ModelNames.h"

namespace zerrant {

std::string_view modelFileName(KokoroAneStage stage)
{
    namespace names = ModelNames::KokoroAne;
    switch (stage) {
    case KokoroAneStage::albert: return names::albertFile;
    case KokoroAneStage::postAlbert: return names::postAlbertFile;
    case KokoroAneStage::alignment: return names::alignmentFile;
    case KokoroAneStage::prosody: return names::prosodyFile;
    case KokoroAneStage::noise: return names::noiseFile;
    case KokoroAneStage::vocoder: return names::vocoderFile;
    case KokoroAneStage::tail: return names::tailFile;
    }
    // Reached only by a value outside the enumerators, which gets an empty view instead of a file
    // name.
    return {};
}

} // namespace zerrant
