/*
 * Turns rows of codebook codes into one run of audio samples by feeding a fixed-size model window
 * after window. The constructor derives the window length from the model and the stride from that
 * length; decode() uses both to place each window. Where windows overlap, the leading frames serve
 * as context and their audio is dropped, so the kept parts join end to end.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieNanocodec.h"

#include "ZerrantAudio/TTS/Magpie/MagpieConstants.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <algorithm>
#include <stdexcept>

namespace zerrant {

// tIn_ is read from model_ and stride_ from tIn_, so the members must stay declared in that order.
// A window of 256 frames or more advances by its full length; one of 64 advances by 48, leaving 16
// of overlap.
MagpieNanocodec::MagpieNanocodec(platform::CompiledModel model, int64_t numCodebooks, int64_t samplesPerFrame)
    : model_(std::move(model))
    , numCodebooks_(numCodebooks)
    , tIn_(inputFrameCount(model_, MagpieConstants::nanocodecDefaultInputFrames))
    , stride_(tIn_ >= 256 ? tIn_ : std::max<int64_t>(tIn_ - 16, 1))
    , samplesPerFrame_(samplesPerFrame)
{
}

int64_t MagpieNanocodec::inputFrameCount(const platform::CompiledModel& model, int64_t fallback)
{
    const auto* tokens = model.modelDescription().input("tokens");
    if (!tokens || !tokens->multiArrayConstraint)
        return fallback;
    const auto& shape = tokens->multiArrayConstraint->shape;
    if (shape.size() < 3 || shape[2] < 1)
        return fallback;
    return shape[2];
}

std::vector<float> MagpieNanocodec::decode(const std::vector<std::vector<int32_t>>& codes) const
{
    if (numCodebooks_ < 1 || static_cast<int64_t>(codes.size()) != numCodebooks_)
        throw std::invalid_argument("nanocodec needs " + std::to_string(numCodebooks_) + " rows of codes");
    const auto frames = static_cast<int64_t>(codes[0].size());
    for (const auto& row : codes)
        if (static_cast<int64_t>(row.size()) != frames)
            throw std::invalid_argument("nanocodec rows differ in length");
    if (frames == 0)
        return {};
    std::vector<float> out(static_cast<size_t>(frames * samplesPerFrame_), 0.0f);
    platform::MultiArray tokens({1, numCodebooks_, tIn_}, platform::MultiArrayDataType::int32);
    auto* tokenData = tokens.data<int32_t>();
    const int64_t overlap = tIn_ - stride_;
    // With 100 frames, a window of 64 and a stride of 48, windows start at 0, 48 and 96.
    for (int64_t start = 0; start < frames; start += stride_) {
        platform::checkCancellation();
        for (int64_t c = 0; c < numCodebooks_; ++c)
            for (int64_t t = 0; t < tIn_; ++t) {
                // Positions outside the chunk repeat its first or last frame. In that example the
                // window at 96 covers frames 80 to 143, and those past 99 repeat frame 99.
                const int64_t f = std::clamp<int64_t>(start - overlap + t, 0, frames - 1);
                tokenData[c * tIn_ + t] = codes[static_cast<size_t>(c)][static_cast<size_t>(f)];
            }
        const platform::DictionaryFeatureProvider inputs{{"tokens", tokens}};
        const auto outputs = model_.prediction(inputs);
        const auto* value = outputs.find("audio");
        const auto* audioArray = value ? value->multiArrayPointer() : nullptr;
        if (!audioArray)
            throw MagpieError::inferenceFailed("nanocodec", "missing 'audio' output key");
        // Read through the array's own type and layout (a float16 output too).
        const auto audio = audioArray->toVector<float>();
        const int64_t available = static_cast<int64_t>(audio.size()) - overlap * samplesPerFrame_;
        // Limits the copy to what the model returned, what the chunk still needs and one stride;
        // the window at 96 adds 4 frames of audio. Samples the model does not supply stay zero.
        const int64_t n = std::min({available, (frames - start) * samplesPerFrame_, stride_ * samplesPerFrame_});
        if (n >= 1)
            std::copy_n(audio.begin() + overlap * samplesPerFrame_, n, out.begin() + start * samplesPerFrame_);
    }
    return out;
}

} // namespace zerrant
