/*
 * Maps each precision to the name of its decoder folder, which the model store looks up in the
 * repository.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieNanocodecPrecision.h"

#include "ZerrantAudio/Models/ModelNames.h"

namespace zerrant {

std::string_view nanocodecDecoderFile(MagpieNanocodecPrecision precision)
{
    switch (precision) {
    case MagpieNanocodecPrecision::fp16: return ModelNames::Magpie::nanocodecDecoderV2File;
    case MagpieNanocodecPrecision::fp32: return ModelNames::Magpie::nanocodecDecoderV3File;
    case MagpieNanocodecPrecision::fp32Pal: return ModelNames::Magpie::nanocodecDecoderV4File;
    }
    // A value outside the enum gets the fp32 folder.
    return ModelNames::Magpie::nanocodecDecoderV3File;
}

} // namespace zerrant
