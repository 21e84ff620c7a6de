/*
 * Carries audio through two overlapping queues: appended samples wait in audioQueue_, pumpFeatures
 * turns whole chunks into normalised mel frames for melQueue_, and nextInput pops one window into
 * the reused input_. The public members take lock_, while pumpFeatures and appendAudio expect the
 * caller to hold it. The running mean and the mask position advance with the stream, so they are
 * saved, restored and reset together with the queues.
 */
#include "ZerrantAudio/Diarizer/Streaming/LSEENDFeatureProvider.h"

#include <algorithm>
#include <utility>

namespace zerrant {

namespace {

// The two context sizes make each chunk yield exactly subsampling × chunkSize mel frames. With hop
// 160, FFT 512, subsampling 10 and chunk size 5, a window is 8000 + 256 + 96 = 8352 samples, and
// (8352 - 512) / 160 + 1 = 50 frames.
StreamingChunkQueue audioQueueFor(const LSEENDMetadata& metadata)
{
    const int64_t fft = metadata.fftSize();
    return StreamingChunkQueue(metadata.hopLength * metadata.subsampling * metadata.chunkSize, fft / 2,
        fft / 2 - metadata.hopLength, 1);
}

// A window spans chunkSize centres set subsampling frames apart, with contextSize frames on either
// side. For subsampling 10, chunk size 5 and context 7 that is 50 + 7 - 2 = 55 frames; the last
// context term may be negative.
StreamingChunkQueue melQueueFor(const LSEENDMetadata& metadata)
{
    return StreamingChunkQueue(metadata.subsampling * metadata.chunkSize, metadata.contextSize,
        metadata.contextSize + 1 - metadata.subsampling, metadata.nMels);
}

std::vector<float> decoderMaskFor(const LSEENDMetadata& metadata)
{
    std::vector<float> mask(static_cast<size_t>(metadata.convDelay + metadata.chunkSize), 1.0f);
    std::fill_n(mask.begin(), metadata.convDelay, 0.0f);
    return mask;
}

} // namespace

// melSpectrogram_ is declared first, so the comma expression validates the metadata before any
// other member uses it. A snapshot supplies the stream's state; the mask, the flush length and the
// sizes are always derived from the metadata.
LSEENDFeatureProvider::LSEENDFeatureProvider(const LSEENDMetadata& metadata, std::optional<Snapshot> snapshot)
    : melSpectrogram_((metadata.validate(), metadata.sampleRate), metadata.nMels, metadata.fftSize(), metadata.hopLength,
        metadata.winLength, 0.0f, 1e-10f, 1, AudioMelSpectrogram::LogFloorMode::clamped, true)
    , converter_(AudioConverter::withSampleRate(static_cast<double>(metadata.sampleRate)))
    , streamConverter_(static_cast<double>(metadata.sampleRate))
    , input_(metadata, snapshot ? std::optional<LSEENDState>(std::move(snapshot->state)) : std::nullopt)
    , melQueue_(snapshot ? std::move(snapshot->melQueue) : melQueueFor(metadata))
    , audioQueue_(snapshot ? std::move(snapshot->audioQueue) : audioQueueFor(metadata))
    , cmnMean_(snapshot ? std::move(snapshot->cmnMean) : std::vector<float>(static_cast<size_t>(metadata.nMels), 0.0f))
    , cmnCount_(snapshot ? snapshot->cmnCount : 0)
    , decoderMaskEnd_(snapshot ? snapshot->decoderMaskEnd : 0)
    , decoderMask_(decoderMaskFor(metadata))
    , flushSampleCount_((metadata.contextSize + metadata.convDelay * metadata.subsampling) * metadata.hopLength
          + metadata.fftSize() / 2)
    , chunkFrames_(metadata.chunkSize)
    , nMels_(metadata.nMels)
{
}

int64_t LSEENDFeatureProvider::availableChunkCount() const
{
    std::lock_guard guard(lock_);
    return melQueue_.availableChunkCount();
}

void LSEENDFeatureProvider::appendAudio(std::span<const float> samples) { audioQueue_.append(samples); }

void LSEENDFeatureProvider::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate,
    bool processImmediately)
{
    std::lock_guard guard(lock_);
    appendAudio(streamConverter_.convert(samples, sourceSampleRate.value_or(streamConverter_.targetRate())));
    if (processImmediately)
        pumpFeatures();
}

int64_t LSEENDFeatureProvider::addAudio(const std::filesystem::path& file)
{
    const auto samples = converter_.resampleAudioFile(file);
    std::lock_guard guard(lock_);
    // The tail of earlier streamed audio must go in ahead of the file to keep time order; it is
    // not part of the returned count.
    appendAudio(streamConverter_.finish());
    appendAudio(samples);
    pumpFeatures();
    return static_cast<int64_t>(samples.size());
}

void LSEENDFeatureProvider::flush(bool processImmediately)
{
    std::lock_guard guard(lock_);
    appendAudio(streamConverter_.finish());
    // Covers the mel context, the model's delay and half an FFT. With context 7, delay 9,
    // subsampling 10, hop 160 and FFT 512 this is 97 × 160 + 256 = 15776 zeros.
    audioQueue_.appendZeros(flushSampleCount_);
    // Samples past the context that do not fill a chunk. For chunkFloats 8000, 18500 such samples
    // leave 2500, so 5500 zeros follow; the outer modulo turns a remainder of 0 into no padding
    // instead of a full chunk.
    const int64_t remainder = std::max<int64_t>(0, audioQueue_.count() - audioQueue_.contextFloats) % audioQueue_.chunkFloats;
    audioQueue_.appendZeros((audioQueue_.chunkFloats - remainder) % audioQueue_.chunkFloats);
    if (processImmediately)
        pumpFeatures();
}

void LSEENDFeatureProvider::pumpFeatures()
{
    const auto audio = audioQueue_.popAllChunks();
    if (!audio)
        return;
    auto mel = melSpectrogram_.computeFlatTransposed(*audio, AudioMelSpectrogram::PaddingMode::prePadded);
    float* frame = mel.features.data();
    for (int64_t t = 0; t < mel.frames; ++t, frame += nMels_) {
        ++cmnCount_;
        const float reciprocal = 1.0f / static_cast<float>(cmnCount_);
        for (int64_t m = 0; m < nMels_; ++m) {
            const float value = frame[m] * log10Scale;
            // Incremental mean that includes the current frame, so frames must be visited in time
            // order. Values 2 then 4 give means 2 and 3 and outputs 0 and 1; the very first frame
            // of a stream becomes zero.
            cmnMean_[static_cast<size_t>(m)] += (value - cmnMean_[static_cast<size_t>(m)]) * reciprocal;
            frame[m] = value - cmnMean_[static_cast<size_t>(m)];
        }
    }
    melQueue_.append(std::span<const float>(mel.features.data(), static_cast<size_t>(mel.frames * nMels_)));
}

LSEENDInput* LSEENDFeatureProvider::nextInput()
{
    std::lock_guard guard(lock_);
    pumpFeatures();
    const auto window = melQueue_.popChunk();
    if (!window)
        return nullptr;
    const auto maskCount = static_cast<int64_t>(decoderMask_.size());
    // The mask window slides by one chunk and stops at the end, where it is all ones. With a delay
    // of 9 and chunks of 5 the ends are 5, 10, 14, 14 and the warm-up counts 5, 4, 0, 0.
    const int64_t end = std::min(maskCount, decoderMaskEnd_ + chunkFrames_);
    decoderMaskEnd_ = end;
    const int64_t start = end - chunkFrames_;
    input_.setDecoderMask(std::span<const float>(decoderMask_).subspan(static_cast<size_t>(start), static_cast<size_t>(chunkFrames_)));
    input_.setMelFeatures(*window);
    input_.warmupFrames = std::min(chunkFrames_, maskCount - end);
    // The next call overwrites these arrays, so the caller must be done with them by then.
    return &input_;
}

LSEENDFeatureProvider::Snapshot LSEENDFeatureProvider::snapshot() const
{
    std::lock_guard guard(lock_);
    // The state needs its own copy because the live arrays are the buffers the model writes its
    // outputs to.
    return Snapshot{input_.state().copy(), melQueue_, audioQueue_, cmnMean_, cmnCount_, decoderMaskEnd_};
}

void LSEENDFeatureProvider::restore(Snapshot snapshot, bool keepingCurrentState)
{
    std::lock_guard guard(lock_);
    if (!keepingCurrentState)
        input_.setState(std::move(snapshot.state));
    melQueue_ = std::move(snapshot.melQueue);
    audioQueue_ = std::move(snapshot.audioQueue);
    cmnMean_ = std::move(snapshot.cmnMean);
    cmnCount_ = snapshot.cmnCount;
    decoderMaskEnd_ = snapshot.decoderMaskEnd;
}

void LSEENDFeatureProvider::reset()
{
    std::lock_guard guard(lock_);
    // Zeroed in place, since pumpFeatures indexes nMels_ entries.
    std::fill(cmnMean_.begin(), cmnMean_.end(), 0.0f);
    cmnCount_ = 0;
    decoderMaskEnd_ = 0;
    melQueue_.reset();
    audioQueue_.reset();
    input_.resetState();
    streamConverter_.reset();
}

} // namespace zerrant
