/*
 * Turns one chunk of samples into token ids by running the preprocessor, the encoder and then a
 * greedy loop over the decoder and joint models. NemotronStreamStates links one chunk to the next:
 * it carries the encoder caches, the last mel frames, the last token and the decoder state.
 * initialStates makes the set for a new stream, and decodeChunk updates it in place, so chunks
 * must come in stream order. Errors before the frame loop are thrown, while those inside it come
 * back in the outcome beside the tokens found so far.
 */
#include "ZerrantAudio/ASR/Streaming/NemotronChunkDecoding.h"

#include "ZerrantAudio/ASR/EncoderFrameView.h"
#include "ZerrantAudio/ASR/Streaming/EncoderCacheManager.h"
#include "ZerrantAudio/ASR/Streaming/NemotronStreamingConfig.h"
#include "ZerrantAudio/ASR/Streaming/StreamingEncoderOutput.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Shared/LogitsArgMax.h"

#include <algorithm>
#include <filesystem>

namespace zerrant::NemotronChunkDecoding {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// Bounds the inner decoding loop: after ten tokens without a blank, decoding moves on to the next
// frame, keeping the token and state it has reached.
constexpr int maxSymbolsPerFrame = 10;

// A rank-3 float32 tensor read through its strides (batch 0); other element
// types are converted first.
class ChannelFrameReader {
public:
    explicit ChannelFrameReader(const MultiArray& array)
        : array_(array.dataType() == MultiArrayDataType::float32 ? array : array.converted(MultiArrayDataType::float32))
    {
        // Shape, strides and base pointer are all read from array_, not from the argument, because
        // a converted tensor may be laid out differently. Holding array_ as a member keeps the
        // memory behind base_ alive.
        const auto& shape = array_.shape();
        if (shape.size() != 3)
            throw ASRError::processingFailed("Unexpected tensor shape " + platform::shapeText(shape));
        channels_ = shape[1];
        frames_ = shape[2];
        channelStride_ = array_.strides()[1];
        frameStride_ = array_.strides()[2];
        base_ = array_.data<float>();
    }

    int64_t channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    // Indices are not checked here; callers keep them within channels() and frames().
    float at(int64_t channel, int64_t frame) const { return base_[channel * channelStride_ + frame * frameStride_]; }

private:
    MultiArray array_;
    int64_t channels_ = 0;
    int64_t frames_ = 0;
    int64_t channelStride_ = 0;
    int64_t frameStride_ = 0;
    const float* base_ = nullptr;
};

// Frames [first, first + count) of `source` into frames [at, at + count) of a
// dense [1, bands, width] buffer, for the bands both have.
void copyFrames(const ChannelFrameReader& source, int64_t first, int64_t count, float* destination, int64_t bands,
    int64_t width, int64_t at)
{
    // Bands the source lacks are left untouched in the destination. A count of zero or less copies
    // nothing.
    const int64_t shared = std::min(bands, source.channels());
    for (int64_t m = 0; m < shared; ++m)
        for (int64_t t = 0; t < count; ++t)
            destination[m * width + at + t] = source.at(m, first + t);
}

MultiArray requiredArray(const DictionaryFeatureProvider& output, const char* name, const char* failure)
{
    // An output the model did not deliver becomes a processingFailed error with the caller's text,
    // so the code after it can use the tensor directly.
    auto array = output.multiArray(name);
    if (!array)
        throw ASRError::processingFailed(failure);
    return *array;
}

// The prediction network's output at time index 0 as a dense [1, H, 1].
MultiArray firstStep(const MultiArray& decoderOut)
{
    const auto& shape = decoderOut.shape();
    // Two layouts are accepted: rank 3, read at time index 0, and rank 2, which has no time axis.
    // Both put the hidden size at index 1.
    if (shape.size() < 2 || shape.size() > 3)
        throw ASRError::processingFailed("Decoder failed");
    const int64_t hidden = shape[1];
    MultiArray vector({1, hidden, 1}, MultiArrayDataType::float32);
    float* destination = vector.data<float>();
    if (shape.size() == 3) {
        const ChannelFrameReader reader(decoderOut);
        for (int64_t h = 0; h < hidden; ++h)
            destination[h] = reader.at(h, 0);
    } else {
        for (int64_t h = 0; h < hidden; ++h)
            destination[h] = static_cast<float>(decoderOut.value({0, h}));
    }
    return vector;
}

// The index of the largest logit over the whole tensor; the lowest on ties.
int64_t argMax(const MultiArray& logits)
{
    // The scan below reads count() consecutive floats, so a strided or differently typed tensor is
    // converted first. The result is a flat index, which decodeChunk compares with blankIdx and
    // uses as the token id.
    const auto dense = logits.dataType() == MultiArrayDataType::float32 && logits.isContiguous()
        ? logits
        : logits.converted(MultiArrayDataType::float32);
    const float* values = dense.data<float>();
    const int64_t count = dense.count();
    if (count == 0)
        throw ASRError::processingFailed("Joint failed");
    return firstArgMax({values, size_t(count)}, ArgMaxNaN::compared);
}

} // namespace

NemotronStreamStates initialStates(const NemotronStreamingConfig& config)
{
    auto caches = EncoderCacheManager::createInitialCaches({config.cacheChannelShape, config.cacheTimeShape, {1}});
    caches.length.setValue(0, 1);
    // Both decoder states share this shape. The mel cache starts absent and the last token is the
    // blank, which is therefore what the decoder is fed until a first token is found.
    const std::vector<int64_t> stateShape{config.decoderLayers, 1, config.decoderHidden};
    return NemotronStreamStates{
        std::move(caches.channel),
        std::move(caches.time),
        std::move(caches.length),
        std::nullopt,
        EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32),
        EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32),
        static_cast<int32_t>(config.blankIdx),
    };
}

ChunkOutcome decodeChunk(const NemotronModels& models, NemotronStreamStates& states, const NemotronStreamingConfig& config,
    std::span<const float> chunk)
{
    const auto sampleCount = static_cast<int64_t>(chunk.size());
    const auto preprocessed = models.preprocessor.prediction(DictionaryFeatureProvider{
        {"audio", MultiArray::fromValues({1, sampleCount}, chunk)},
        {"audio_length", MultiArray::fromValues({1}, std::vector<int32_t>{static_cast<int32_t>(sampleCount)})},
    });
    const auto melOutput = preprocessed.multiArray("mel");
    if (!melOutput)
        throw ASRError::processingFailed("Preprocessor failed to produce mel output");
    const ChannelFrameReader mel(*melOutput);
    const int64_t newFrames = mel.frames();

    const int64_t bands = config.melFeatures;
    const int64_t total = config.totalMelFrames;
    const int64_t carried = config.preEncodeCache;
    // The storage starts zeroed, so whatever the two copies below leave out stays zero: the
    // carried frames of a first chunk, and the tail when the new mel is short.
    MultiArray encoderMel({1, bands, total}, MultiArrayDataType::float32);
    float* melInput = encoderMel.data<float>();
    if (states.melCache) {
        const ChannelFrameReader cache(*states.melCache);
        copyFrames(cache, 0, std::min(cache.frames(), total), melInput, bands, total, 0);
    }
    // New frames go behind the carried ones, and those that do not fit are left out. With a total
    // of 60 and 10 carried, for instance, at most 50 of them enter, at indices 10 to 59.
    copyFrames(mel, 0, std::min(total - carried, newFrames), melInput, bands, total, carried);

    const auto encoded = models.encoder.prediction(DictionaryFeatureProvider{
        {"mel", encoderMel},
        {"mel_length", MultiArray::fromValues({1}, std::vector<int32_t>{static_cast<int32_t>(total)})},
        {"cache_channel", states.cacheChannel},
        {"cache_time", states.cacheTime},
        {"cache_len", states.cacheLen},
    });
    // The caches are replaced before the encoder output is checked, so an error thrown further
    // down leaves them already advanced.
    EncoderCacheManager::takeOutput(encoded, "cache_channel_out", states.cacheChannel);
    EncoderCacheManager::takeOutput(encoded, "cache_time_out", states.cacheTime);
    EncoderCacheManager::takeOutput(encoded, "cache_len_out", states.cacheLen);
    const auto encoderOutput = encoded.multiArray("encoded");
    if (!encoderOutput)
        throw ASRError::processingFailed("Encoder failed to produce output");

    // The end of this chunk's mel becomes the start of the next encoder input. With 50 new frames
    // and 10 carried, frames 40 to 49 are kept; with only 4 new frames, all 4 are; with none, the
    // cache is dropped.
    const int64_t cached = std::min(newFrames, carried);
    if (cached > 0) {
        MultiArray nextCache({1, bands, cached}, MultiArrayDataType::float32);
        copyFrames(mel, newFrames - cached, cached, nextCache.data<float>(), bands, cached, 0);
        states.melCache = std::move(nextCache);
    } else {
        states.melCache.reset();
    }

    // Shape indices 1 and 2 are read just below without a rank check of their own, so this layout
    // check has to come first.
    StreamingEncoderOutput::requireFrameLayout(*encoderOutput,
        std::filesystem::path(ModelNames::NemotronStreaming::encoderInt8File).stem().string());
    ChunkOutcome outcome;
    const auto& encodedShape = encoderOutput->shape();
    const int64_t frameCount = encodedShape[2];
    // A chunk without encoder frames yields no tokens, yet the encoder and mel caches have moved
    // on for the next one.
    if (frameCount == 0)
        return outcome;
    try {
        const EncoderFrameView frames(*encoderOutput, frameCount, encodedShape[1]);
        const int64_t width = frames.hiddenSize();
        MultiArray frame({1, width, 1}, MultiArrayDataType::float32);
        const MultiArray tokenLength = MultiArray::fromValues({1}, std::vector<int32_t>{1});
        // Decoding works on local copies that are written back only after the last frame. If a
        // model call throws midway, the stream keeps the token and decoder state from before the
        // chunk, though outcome.tokens holds what was already emitted.
        int32_t token = states.lastToken;
        MultiArray h = states.hState;
        MultiArray c = states.cState;
        for (int64_t f = 0; f < frameCount; ++f) {
            frames.copyFrame(f, frame.data<float>(), 1);
            // The counter moves only when a token is emitted, so a frame ends at its first blank
            // or at the limit. A frame scored as token, token, blank takes three decoder and joint
            // runs and adds two tokens.
            for (int emitted = 0; emitted < maxSymbolsPerFrame;) {
                const auto prediction = models.decoder.prediction(DictionaryFeatureProvider{
                    {"token", MultiArray::fromValues({1, 1}, std::vector<int32_t>{token})},
                    {"token_length", tokenLength},
                    {"h_in", h},
                    {"c_in", c},
                });
                const auto decoderOut = requiredArray(prediction, "decoder_out", "Decoder failed");
                auto hOut = requiredArray(prediction, "h_out", "Decoder failed");
                auto cOut = requiredArray(prediction, "c_out", "Decoder failed");
                const auto joint = models.joint.prediction(DictionaryFeatureProvider{
                    {"encoder", frame},
                    {"decoder", firstStep(decoderOut)},
                });
                const int64_t k = argMax(requiredArray(joint, "logits", "Joint failed"));
                // A blank leaves token, h and c as they were and drops hOut and cOut, so the next
                // frame starts from the state after the last real token.
                if (k == config.blankIdx)
                    break;
                outcome.tokens.push_back(k);
                token = static_cast<int32_t>(k);
                // The decoder state advances together with the token; moving one without the other
                // would pair a token with the wrong history.
                h = std::move(hOut);
                c = std::move(cOut);
                ++emitted;
            }
        }
        states.lastToken = token;
        states.hState = std::move(h);
        states.cState = std::move(c);
    } catch (...) {
        // The exception is stored instead of passed on, so that the caller still receives the
        // tokens decoded before it.
        outcome.failure = std::current_exception();
    }
    return outcome;
}

} // namespace zerrant::NemotronChunkDecoding
