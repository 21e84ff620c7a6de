/*
 * Loads a voice-style JSON file into two flat float tensors. The text is read, decoded into nested
 * arrays, compared with the one shape that each tensor may have, and only then flattened. The
 * flattening relies on that order, because it multiplies the dims to size its buffer. Ordinary
 * failures while reading or decoding are rewrapped so that they carry the file's path.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyle.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Constants.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyleData.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"

namespace zerrant {

namespace {

std::vector<float> supertonicFlattenedStyle(const Supertonic3VoiceStyleData::Component& component)
{
    // The dims are checked by now, so their product is small.
    int64_t product = 1;
    for (const auto dim : component.dims)
        product *= dim;
    std::vector<float> values;
    // Only the capacity comes from the dims; the length of the result follows the nested data, so
    // the two can differ.
    values.reserve(static_cast<size_t>(product));
    for (const auto& matrix : component.data)
        for (const auto& row : matrix)
            values.insert(values.end(), row.begin(), row.end());
    return values;
}

} // namespace

Supertonic3VoiceStyle Supertonic3VoiceStyle::load(const std::filesystem::path& url)
{
    std::string bytes;
    try {
        bytes = platform::readFile(url);
    } catch (const platform::CancellationError&) {
        // Cancellation passes through unwrapped, so a caller can tell it from a file that would
        // not load.
        throw;
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailed(url.string(), error.what());
    }
    Supertonic3VoiceStyleData data;
    try {
        data = Supertonic3VoiceStyleData::decode(bytes);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailed(url.string(), std::string("decode: ") + error.what());
    }
    using namespace Supertonic3Constants;
    const std::vector<int64_t> ttlExpected{1, styleTtlLength, styleTtlDim};
    const std::vector<int64_t> dpExpected{1, styleDpLength, styleDpDim};
    if (data.styleTtl.dims != ttlExpected)
        throw Supertonic3Error::voiceStyleShapeMismatch("style_ttl", ttlExpected, data.styleTtl.dims);
    if (data.styleDp.dims != dpExpected)
        throw Supertonic3Error::voiceStyleShapeMismatch("style_dp", dpExpected, data.styleDp.dims);
    return {url.stem().string(), supertonicFlattenedStyle(data.styleTtl), data.styleTtl.dims, supertonicFlattenedStyle(data.styleDp),
        data.styleDp.dims};
}

} // namespace zerrant
