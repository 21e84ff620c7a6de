/*
 * Turns a description and the caller's precision choice into file names and a word for the log.
 * Both lists take their encoder from chosenEncoder, so a caller that asks for a list can find the
 * encoder again under the same name.
 */
#include "ZerrantAudio/ASR/CTC/ParakeetLanguageModelDescription.h"

namespace zerrant {

const std::string& ParakeetLanguageModelDescription::chosenEncoder(bool useInt8Encoder) const
{
    if (hasEncoderVariants && !useInt8Encoder && fp32EncoderFileName)
        return *fp32EncoderFileName;
    return encoderFileName;
}

std::string ParakeetLanguageModelDescription::precisionWord(bool useInt8Encoder) const
{
    if (!hasEncoderVariants)
        return "default";
    return useInt8Encoder ? "int8" : "fp32";
}

std::vector<std::string> ParakeetLanguageModelDescription::loadedModels(bool useInt8Encoder) const
{
    std::vector<std::string> names{preprocessorFileName, chosenEncoder(useInt8Encoder), decoderFileName};
    if (jointFileName)
        names.push_back(*jointFileName);
    return names;
}

std::vector<std::string> ParakeetLanguageModelDescription::downloadedModels(bool useInt8Encoder, bool includeBothEncoders) const
{
    std::vector<std::string> names{preprocessorFileName, decoderFileName, chosenEncoder(useInt8Encoder)};
    // The extra name is the one chosenEncoder left out: with int8 chosen the fp32 file is added,
    // otherwise the default encoder.
    if (hasEncoderVariants && includeBothEncoders && fp32EncoderFileName)
        names.push_back(useInt8Encoder ? *fp32EncoderFileName : encoderFileName);
    if (jointFileName)
        names.push_back(*jointFileName);
    return names;
}

} // namespace zerrant
