/*
 * Defines the required-file sets declared in the header and picks one for a repository. A macro
 * generates an accessor per fixed set, each holding a function-local static filled by names().
 * Sets that depend on an argument are built anew on each call. getRequiredModelNames switches over
 * the repository, lets the variant refine the choice for some of them, and returns a copy, so a
 * caller may change its result without touching the shared sets.
 */
#include "ZerrantAudio/Models/ModelNames.h"

#include "ZerrantAudio/Models/LSEENDModelNames.h"
#include "ZerrantAudio/Models/SortformerModelNames.h"

#include <initializer_list>

namespace zerrant::ModelNames {

namespace {

// Copies each view into an owned string. A name listed twice ends up once in the set, and
// iteration is alphabetical, not in list order.
NameSet names(std::initializer_list<std::string_view> list)
{
    NameSet set;
    for (auto name : list)
        set.emplace(name);
    return set;
}

} // namespace

// Each set is built once, on first use (thread-safe static initialisation).
#define ZERRANT_NAME_SET(function, ...)                  \
    const NameSet& function()                            \
    {                                                    \
        static const NameSet set = names({__VA_ARGS__}); \
        return set;                                      \
    }

namespace Diarizer {
// The macro is used inside the family's namespace, so the unqualified constants resolve to that
// family's files.
ZERRANT_NAME_SET(requiredModels, segmentationFile, embeddingFile)
}
namespace OfflineDiarizer {
ZERRANT_NAME_SET(requiredModels, segmentationFile, fbankFile, embeddingFile, pldaRhoFile, pldaParametersFile)
}
namespace ASR {
// The vocabulary file is left out of all three ASR sets.
ZERRANT_NAME_SET(requiredModels, preprocessorFile, encoderFile, decoderFile, jointDecisionFile)
ZERRANT_NAME_SET(requiredModelsFusedFrontend, preprocessorFile, decoderFile, jointDecisionFile)
NameSet requiredModels(ParakeetEncoderPrecision encoderPrecision)
{
    // Only the encoder entry varies with the precision. The joint model is the v3 file here,
    // unlike in the overload without arguments, so the two overloads are not interchangeable.
    return names({preprocessorFile, encoderFileName(encoderPrecision), decoderFile, jointDecisionV3File});
}
} // namespace ASR
namespace CTC {
ZERRANT_NAME_SET(requiredModels, melSpectrogramFile, audioEncoderFile)
}
namespace CTCZhCn {
// Both encoder precisions are listed, so a folder holding just one of them does not satisfy this
// set.
ZERRANT_NAME_SET(requiredModels, preprocessorFile, encoderInt8File, encoderFp32File, decoderFile)
}
namespace TDTJa {
ZERRANT_NAME_SET(requiredModels, preprocessorFile, encoderFile, decoderFile, jointFile)
}
namespace VAD {
ZERRANT_NAME_SET(requiredModels, sileroVadFile)
}
namespace ParakeetEOU {
ZERRANT_NAME_SET(requiredModels, encoderFile, decoderFile, jointFile, vocabularyFile)
}
namespace NemotronStreaming {
// The encoder entry has a subfolder in it ("encoder/encoder_int8.mlmodelc"); the other five lie at
// the top level.
ZERRANT_NAME_SET(requiredModels, preprocessorFile, encoderInt8File, decoderFile, jointFile, tokenizerFile,
    metadataFile)
}
namespace Qwen3ASR {
// The two Qwen3 sets differ in one entry: this one takes the embedding as a compiled model, the
// next one as a weights file.
ZERRANT_NAME_SET(requiredModels, audioEncoderFile, embeddingFile, decoderStatefulFile)
ZERRANT_NAME_SET(requiredModelsWithEmbeddingWeights, audioEncoderFile, decoderStatefulFile, embeddingWeightsFile)
} // namespace Qwen3ASR
namespace PocketTTS {
ZERRANT_NAME_SET(requiredModels, condStepFile, flowLMStepFile, flowDecoderFile, mimiDecoderFile, constantsFolder)
std::string_view flowLMStepFileFor(bool useV2) { return useV2 ? flowLMStepV2File : flowLMStepFile; }
NameSet requiredModels(bool useV2)
{
    // With useV2 false this holds the same five names as the shared set; with true,
    // "flowlm_stepv2.mlmodelc" replaces "flowlm_step.mlmodelc".
    return names({condStepFile, flowLMStepFileFor(useV2), flowDecoderFile, mimiDecoderFile, constantsFolder});
}
} // namespace PocketTTS
namespace Magpie {
ZERRANT_NAME_SET(requiredModels, textEncoderFile, decoderStepFile, nanocodecDecoderV3File, constantsFolder)
}
namespace StyleTTS2 {
// Eight base models. The all-buckets set repeats them and adds three bert and three sampler files,
// 14 in total, so a new base model must be entered in both lists.
ZERRANT_NAME_SET(requiredModels, textEncoderFile, bertFile, refEncoderFile, diffusionSamplerFile,
    durationPredictorFile, f0nHarSourceFile, decoderPreFile, decoderUpsampleFile)
ZERRANT_NAME_SET(requiredModelsAllBuckets, textEncoderFile, bertFile, refEncoderFile, diffusionSamplerFile,
    durationPredictorFile, f0nHarSourceFile, decoderPreFile, decoderUpsampleFile, bertT64File, bertT128File,
    bertT256File, diffusionSamplerT64File, diffusionSamplerT128File, diffusionSamplerT256File)
NameSet bucketModels(int64_t tokenCount)
{
    switch (tokenCount) {
    // A bucket set holds just its two files, not the base models they are used beside.
    case 64: return names({bertT64File, diffusionSamplerT64File});
    case 128: return names({bertT128File, diffusionSamplerT128File});
    case 256: return names({bertT256File, diffusionSamplerT256File});
    default: return {};
    }
}
} // namespace StyleTTS2
namespace Supertonic3 {
ZERRANT_NAME_SET(requiredModels, textEncoderFile, durationPredictorFile, vectorEstimatorFile, vocoderFile)
ZERRANT_NAME_SET(requiredFiles, textEncoderFile, durationPredictorFile, vectorEstimatorFile, vocoderFile, configFile,
    unicodeIndexerFile)
} // namespace Supertonic3
namespace MultilingualG2P {
ZERRANT_NAME_SET(requiredModels, encoderFile, decoderFile)
}
namespace CohereTranscribe {
ZERRANT_NAME_SET(requiredModels, encoderFile, decoderV2File, vocabularyFile)
ZERRANT_NAME_SET(requiredModelsV1, encoderFile, decoderV1File, vocabularyFile)
} // namespace CohereTranscribe
namespace G2P {
ZERRANT_NAME_SET(requiredModels, encoderFile, decoderFile, vocabularyFile)
}
namespace KokoroAne {
// The seven models common to the three Kokoro sets, kept in one macro so that the sets cannot
// drift apart. It expands to a comma-separated list that ZERRANT_NAME_SET passes on to names().
#define ZERRANT_KOKORO_MODELS albertFile, postAlbertFile, alignmentFile, prosodyFile, noiseFile, vocoderFile, tailFile
ZERRANT_NAME_SET(requiredModels, ZERRANT_KOKORO_MODELS)
ZERRANT_NAME_SET(requiredFiles, ZERRANT_KOKORO_MODELS, vocabularyFile, defaultVoiceFile)
ZERRANT_NAME_SET(requiredFilesZh, ZERRANT_KOKORO_MODELS, vocabularyFile, mandarinVoiceFile, mandarinPolyphoneFile)
#undef ZERRANT_KOKORO_MODELS
} // namespace KokoroAne

#undef ZERRANT_NAME_SET

NameSet getRequiredModelNames(Repo repo, std::optional<std::string_view> variant)
{
    // Without a default label, a compiler that checks enum switches can report a repository added
    // to Repo but not handled here.
    switch (repo) {
    case Repo::vad: return VAD::requiredModels();
    case Repo::parakeetV3:
        // An empty optional compares unequal to a string, so no variant, like an unknown one,
        // selects int8.
        return ASR::requiredModels(
            variant == "int4" ? ParakeetEncoderPrecision::int4 : ParakeetEncoderPrecision::int8);
    case Repo::parakeetV2: return ASR::requiredModels();
    case Repo::parakeetCtc110m:
    case Repo::parakeetCtc06b: return CTC::requiredModels();
    case Repo::parakeetCtcZhCn: return CTCZhCn::requiredModels();
    case Repo::parakeetJa: return TDTJa::requiredModels();
    case Repo::parakeetEou160:
    case Repo::parakeetEou320:
    case Repo::parakeetEou1280: return ParakeetEOU::requiredModels();
    case Repo::nemotronStreaming1120:
    case Repo::nemotronStreaming560:
    case Repo::nemotronStreaming160:
    case Repo::nemotronStreaming80: return NemotronStreaming::requiredModels();
    // Any variant other than exactly "offline" gives the two-file set.
    case Repo::diarizer: return variant == "offline" ? OfflineDiarizer::requiredModels() : Diarizer::requiredModels();
    case Repo::kokoro: return G2P::requiredModels();
    case Repo::kokoroAne: return KokoroAne::requiredFiles();
    case Repo::kokoroAneZh: return KokoroAne::requiredFilesZh();
    case Repo::sortformer:
        // The variant is itself the file name here and must carry its extension; the result then
        // has this one entry.
        if (variant)
            return NameSet{std::string(*variant)};
        return Sortformer::allModelFiles();
    case Repo::lseendAmi:
    case Repo::lseendCallHome:
    case Repo::lseendDihard2:
    case Repo::lseendDihard3:
        // Here the variant comes without its extension but with its step folder:
        // "100ms/ls_eend_dih3_100ms" becomes "100ms/ls_eend_dih3_100ms.mlmodelc".
        if (variant)
            return NameSet{std::string(*variant) + ".mlmodelc"};
        return LSEEND::allModelFiles();
    case Repo::pocketTts: return PocketTTS::requiredModels();
    case Repo::qwen3Asr:
    case Repo::qwen3AsrInt8: return Qwen3ASR::requiredModelsWithEmbeddingWeights();
    case Repo::multilingualG2p: return MultilingualG2P::requiredModels();
    case Repo::parakeetTdtCtc110m: return ASR::requiredModelsFusedFrontend();
    case Repo::cohereTranscribeCoreml: return CohereTranscribe::requiredModels();
    case Repo::magpieTts: return Magpie::requiredModels();
    case Repo::styletts2:
        if (variant == "all")
            return StyleTTS2::requiredModelsAllBuckets();
        // A bucket variant asks for the two bucket files alone, while "all" above includes the
        // base models as well.
        if (variant == "t64")
            return StyleTTS2::bucketModels(64);
        if (variant == "t128")
            return StyleTTS2::bucketModels(128);
        if (variant == "t256")
            return StyleTTS2::bucketModels(256);
        // No variant and an unrecognised one both end here, with the eight base models.
        return StyleTTS2::requiredModels();
    case Repo::supertonic3: return Supertonic3::requiredFiles();
    }
    return {};
}

} // namespace zerrant::ModelNames
