/*
 * Maps a model version to the file names it needs and lists the compiled models among them. The
 * loading and checking code takes its names from here, so a changed name takes effect in both.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrModelFiles.h"

#include "ZerrantAudio/Models/ModelNames.h"

namespace zerrant {

namespace {
std::string text(std::string_view name) { return std::string(name); }
} // namespace

AsrModelFiles AsrModelFiles::of(AsrModelVersion version, ParakeetEncoderPrecision precision)
{
    namespace asr = ModelNames::ASR;
    namespace ja = ModelNames::TDTJa;
    // Versions without a case of their own leave the switch and share the names at the end.
    switch (version) {
    case AsrModelVersion::v3:
        return {text(asr::preprocessorFile), text(encoderFileName(precision)), text(asr::decoderFile),
            text(asr::jointDecisionV3File), text(asr::vocabularyFile)};
    case AsrModelVersion::tdtCtc110m:
        // The empty encoder marks a fused frontend: models() then lists three names instead of
        // four, and loading expects no separate encoder.
        return {text(asr::preprocessorFile), std::nullopt, text(asr::decoderFile), text(asr::jointDecisionFile),
            text(asr::vocabularyFile)};
    case AsrModelVersion::tdtJa:
        return {text(ja::preprocessorFile), text(ja::encoderFile), text(ja::decoderFile), text(ja::jointFile),
            text(ja::vocabularyFile)};
    case AsrModelVersion::v2:
    case AsrModelVersion::ctcZhCn:
        break;
    }
    return {text(asr::preprocessorFile), text(asr::encoderFile), text(asr::decoderFile), text(asr::jointDecisionFile),
        text(asr::vocabularyFile)};
}

std::vector<std::string> AsrModelFiles::models() const
{
    // The vocabulary is not a compiled model and is left out, so callers check or read it
    // separately.
    std::vector<std::string> names{preprocessor};
    if (encoder)
        names.push_back(*encoder);
    names.push_back(decoder);
    names.push_back(joint);
    return names;
}

} // namespace zerrant
