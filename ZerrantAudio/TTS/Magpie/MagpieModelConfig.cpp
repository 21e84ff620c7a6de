/*
 * Reads the model's sizes and special ids from JSON and checks that they fit together. fromJson is
 * lenient: a key that is absent or unusable keeps its default, and only a value that is not an
 * object is an error. validate is strict and throws on the first bad value; fromJson does not call
 * it, so the caller has to before relying on the sizes. describe gives a one-line summary.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieModelConfig.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/JsonError.h"

#include <limits>
#include <utility>

namespace zerrant {

namespace {

template <typename T>
void magpieReadKey(const platform::Json& json, const char* key, T& field)
{
    const auto it = json.find(key);
    if (it == json.end())
        return;
    try {
        // The assignment happens only after a successful conversion, so a failure leaves the field
        // untouched.
        field = platform::integerValue<T>(*it);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // Wrong type or out of range: the default stands.
    }
}

MagpieError magpieOutOfRange(const char* key, int64_t value, const std::string& range)
{
    return MagpieError::invalidConstants(std::string(key) + "=" + std::to_string(value) + " (must be " + range + ")");
}

// Tells whether the product stays within int32. Dividing the limit before each multiplication
// keeps the running product from overflowing: for {65536, 32768} the limit over 32768 is 65535,
// and 65536 exceeds it. A negative factor fails, while a zero makes the product 0.
bool magpieProductFits(std::initializer_list<int64_t> factors)
{
    int64_t product = 1;
    for (const int64_t factor : factors) {
        if (factor < 0 || (factor > 0 && product > std::numeric_limits<int32_t>::max() / factor))
            return false;
        product *= factor;
    }
    return true;
}

} // namespace

MagpieModelConfig MagpieModelConfig::fromJson(const platform::Json& json)
{
    // Checked first, since the key lookups below need an object.
    if (!json.is_object())
        throw platform::JsonError("The data couldn't be read because it isn't a JSON object.");
    MagpieModelConfig config;
    magpieReadKey(json, "d_model", config.dModel);
    magpieReadKey(json, "num_decoder_layers", config.numDecoderLayers);
    magpieReadKey(json, "num_heads", config.numHeads);
    magpieReadKey(json, "head_dim", config.headDim);
    magpieReadKey(json, "num_codebooks", config.numCodebooks);
    magpieReadKey(json, "num_codes_per_codebook", config.numCodesPerCodebook);
    magpieReadKey(json, "max_cache_length", config.maxCacheLength);
    magpieReadKey(json, "max_text_length", config.maxTextLength);
    magpieReadKey(json, "audio_bos_id", config.audioBosId);
    magpieReadKey(json, "audio_eos_id", config.audioEosId);
    magpieReadKey(json, "speaker_context_length", config.speakerContextLength);
    return config;
}

void MagpieModelConfig::validate() const
{
    // The local transformer has 10 positions and the output-name tables 12 layers.
    if (numCodebooks < 1 || numCodebooks > MagpieConstants::Files::LocalTransformer::maxPositions)
        throw magpieOutOfRange("num_codebooks", numCodebooks, "1 to 10");
    if (numDecoderLayers < 1 || numDecoderLayers > 12)
        throw magpieOutOfRange("num_decoder_layers", numDecoderLayers, "1 to 12");
    // These come before the id and length checks, which use numCodesPerCodebook and maxCacheLength
    // as upper bounds.
    const std::pair<const char*, int64_t> positives[] = {{"d_model", dModel}, {"num_heads", numHeads},
        {"head_dim", headDim}, {"max_cache_length", maxCacheLength}, {"num_codes_per_codebook", numCodesPerCodebook}};
    for (const auto& [key, value] : positives)
        if (value < 1)
            throw magpieOutOfRange(key, value, "positive");
    // The special ids share the code range with ordinary codes: with 2024 codes the last valid id
    // is 2023.
    const std::string codeRange = "0 to " + std::to_string(numCodesPerCodebook - 1);
    if (audioBosId < 0 || audioBosId >= numCodesPerCodebook)
        throw magpieOutOfRange("audio_bos_id", audioBosId, codeRange);
    if (audioEosId < 0 || audioEosId >= numCodesPerCodebook)
        throw magpieOutOfRange("audio_eos_id", audioEosId, codeRange);
    // Zero is allowed. The strict upper bound leaves at least one cache position beyond the
    // speaker context.
    if (speakerContextLength < 0 || speakerContextLength >= maxCacheLength)
        throw magpieOutOfRange("speaker_context_length", speakerContextLength, "0 to " + std::to_string(maxCacheLength - 1));
    // Each size was checked alone above, but valid sizes can still multiply to an element count
    // that int32 cannot hold.
    if (!magpieProductFits({2, maxCacheLength, numHeads, headDim}))
        throw MagpieError::invalidConstants("max_cache_length × num_heads × head_dim too large");
    if (!magpieProductFits({numCodesPerCodebook, dModel}))
        throw MagpieError::invalidConstants("num_codes_per_codebook × d_model too large");
    if (!magpieProductFits({speakerContextLength, dModel}))
        throw MagpieError::invalidConstants("speaker_context_length × d_model too large");
    // The element count of the input projection matrix, localDim × dModel.
    if (!magpieProductFits({dModel, MagpieConstants::Files::LocalTransformer::localDim}))
        throw MagpieError::invalidConstants("d_model too large");
}

std::string MagpieModelConfig::describe() const
{
    std::string text;
    // The first pair names its type so that the whole list can be deduced as pairs of key and
    // int64_t.
    for (const auto& [key, value] : {std::pair<const char*, int64_t>{"d_model", dModel},
             {"num_decoder_layers", numDecoderLayers}, {"num_heads", numHeads}, {"head_dim", headDim},
             {"num_codebooks", numCodebooks}, {"num_codes_per_codebook", numCodesPerCodebook},
             {"max_cache_length", maxCacheLength}})
        text += (text.empty() ? "" : " ") + std::string(key) + "=" + std::to_string(value);
    // Yields space-separated pairs such as "d_model=768 num_heads=12", in the order of the list
    // and without a leading space.
    return text;
}

} // namespace zerrant
