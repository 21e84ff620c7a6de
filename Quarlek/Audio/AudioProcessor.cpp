/*
 * Turns audio files and buffers into mono float samples, normally at 16 kHz, and cuts, pads or
 * repackages sample arrays. A file load settles which channels are taken or summed, packs that
 * choice with the read and error rules into a PieceConversion, and lets platform::AudioPieces pull
 * blocks from the file and push converted samples into a sink. The loaders differ mainly in that
 * sink: a buffer, a vector or a SampleStore. A read that fails inside a conversion travels as
 * ConversionFailure to the calling function, which logs it and then throws or returns nothing.
 */
#include "Quarlek/Audio/AudioProcessor.h"

#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Audio/AudioPieces.h"
#include "Platform/Audio/DiskBackedAudioSampleSource.h"
#include "Platform/Audio/SampleStore.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>

namespace quarlek {
namespace {

using platform::AudioBuffer;
using platform::AudioFile;
using platform::AudioFormat;
using platform::AudioFormatConverter;

// Bounds both a file's length in its own frames and the frame count of a converted buffer. Held as
// int64_t so that counts above 4294967295 can be compared with it instead of wrapping.
constexpr int64_t kMaxFrameCount = std::numeric_limits<uint32_t>::max();
// The frames a read takes when a file is loaded as samples.
constexpr int64_t kPieceReadFrames = 1323000;
// The most frames a read of one channel takes.
constexpr int64_t kMonoReadFrames = 16384;

void requireExisting(const std::filesystem::path& path)
{
    // The error_code overload does not throw, so a path that cannot be examined is reported in the
    // same way as one that is missing.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw WhisperError::loadAudioFailed("Resource path does not exist " + path.string());
}

float maxMagnitude(std::span<const float> samples)
{
    // An empty span gives 0. A NaN sample leaves the peak as it was, because std::max returns its
    // first argument when the comparison is false.
    float peak = 0;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

// How a mode makes one channel of a buffer's: one channel taken as it is,
// or the chosen channels summed in this order (duplicates count twice).
struct ChannelChoice {
    int taken = 0;
    std::vector<int> summed; // empty: `taken` is copied
    bool defaulted = false;  // a list naming none of the channels
};

constexpr const char* kNoValidChannels = "No valid channel indices provided, defaulting to first channel";

ChannelChoice channelChoice(const AudioInputConfig::ChannelMode& mode, int channels)
{
    ChannelChoice choice;
    // A mono source ignores the mode: channel 0 is copied, and a list that names no existing
    // channel is not reported as defaulted.
    if (channels < 2)
        return choice;
    if (const auto* specific = std::get_if<AudioInputConfig::SpecificChannel>(&mode)) {
        // An index out of range falls back to channel 0 without setting `defaulted`, so this
        // fallback leaves no log line.
        choice.taken = specific->index >= 0 && specific->index < channels ? int(specific->index) : 0;
        return choice;
    }
    const auto& list = std::get<AudioInputConfig::SumChannels>(mode).channels;
    // No list at all means every channel; a list that is present but empty goes on to the loop
    // below and ends as defaulted.
    if (!list) {
        for (int index = 0; index < channels; ++index)
            choice.summed.push_back(index);
        return choice;
    }
    // With two channels the list {1, 5, 1} becomes {1, 1}: 5 is dropped and channel 1 is added
    // twice.
    for (int64_t index : *list)
        if (index >= 0 && index < channels)
            choice.summed.push_back(int(index));
    // An empty `summed` makes the callers copy `taken`, which is still 0 here, so the first
    // channel stands in.
    choice.defaulted = choice.summed.empty();
    return choice;
}

// The chosen channels summed into `out` block after block, then scaled once
// to the loudest chosen channel's peak: each sample is added in the same
// order and the peaks are the same however the blocks are cut, so a chunk
// mixed from small reads is the chunk mixed whole.
class ChannelMixer {
public:
    // Both spans are borrowed and must outlive the mixer. `out` has to start silent, because add()
    // accumulates onto whatever it holds.
    ChannelMixer(std::span<const int> channels, std::span<float> out)
        : channels_(channels)
        , out_(out)
    {
    }

    int64_t filled() const { return filled_; }

    // The block's frames added after those already added; `out` holds them.
    void add(const AudioBuffer& block)
    {
        // The block must fit in what is left of `out`; subspan does not check this, so callers
        // limit their reads to the remaining frames.
        const auto out = out_.subspan(size_t(filled_), size_t(block.frameCount()));
        for (int index : channels_) {
            const auto source = block.channel(index);
            // The peak is measured on the source channels, before summing, since it is the level
            // that finish() brings the mix back to.
            peak_ = std::max(peak_, maxMagnitude(source));
            for (std::size_t i = 0; i < source.size(); ++i)
                out[i] += source[i];
        }
        // Advanced only after all the chosen channels are added, so that each of them lands on the
        // same frames.
        filled_ += block.frameCount();
    }

    // Scales what was added; its frame count.
    int64_t finish()
    {
        const auto mixed = out_.first(size_t(filled_));
        // Channels peaking at 0.5 and 0.8 that add up to 1.3 are scaled by 0.8 / 1.3, about 0.62,
        // so the mix peaks at 0.8 again. Channels that partly cancel are raised in the same way.
        // The floor of 0.0001 prevents a division by zero when the mix is silent.
        const float scale = peak_ / std::max(maxMagnitude(mixed), 0.0001f);
        for (float& sample : mixed)
            sample *= scale;
        return filled_;
    }

private:
    std::span<const int> channels_;
    std::span<float> out_;
    int64_t filled_ = 0;
    float peak_ = 0;
};

AudioBuffer channelOf(const AudioBuffer& buffer, int index)
{
    const auto source = buffer.channel(index);
    return AudioBuffer::mono(buffer.sampleRate(), std::vector<float>(source.begin(), source.end()));
}

// A step of a conversion that failed on a worker: the error line the
// caller's thread logs before it reports the failure.
struct ConversionFailure {
    // The struct has no base class, so a handler for std::exception lets it pass on to the one
    // that names it.
    std::string line;
};

// The recogniser's way through a range: chunks of at most `maxRead` frames,
// each reduced to one channel, through one converter to `targetRate`; a
// range kept at its rate (`direct`) is only read. Read failures are
// reported as loading has always reported them; cancellation passes.
platform::PieceConversion conversionOf(AudioFile& file, const ChannelChoice& choice, double targetRate, int64_t maxRead,
    bool direct)
{
    platform::PieceConversion how;
    const double rate = file.format().sampleRate;
    how.source = AudioFormat{rate, 1};
    how.target = AudioFormat{targetRate, 1};
    how.roundDown = true;
    // Captures `direct` by value because the readers built from it are called after this function
    // has returned. The cancellation handler comes first so that a cancelled load is not reported
    // as a read error by the general one.
    const auto read = [direct](AudioFile& from, int64_t frames) {
        try {
            return from.read(frames);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            if (direct)
                throw WhisperError::loadAudioFailed(std::string("Failed to read audio file: ") + error.what());
            throw ConversionFailure{std::string("Error reading audio file: ") + error.what()};
        }
    };
    // Only a mix is a chunk of its own (it is scaled by the chunk's peak);
    // a channel taken as it is does not depend on the block. Either way the
    // file is read in small blocks, so that the workers converting side by
    // side hold little memory.
    if (choice.summed.empty()) {
        // A copied channel needs no shared scale, so its blocks can be small: a maxRead of 1323000
        // gives blocks of 16384 frames, while a maxRead of 1000 stays 1000.
        how.blockFrames = std::min(maxRead, kMonoReadFrames);
        const bool whole = file.format().channelCount == 1;
        how.readBlock = [read, whole, taken = choice.taken](AudioFile& from, int64_t frames) {
            auto block = read(from, frames);
            // A mono file's block is already the wanted channel and is handed on without the copy
            // that channelOf makes.
            if (whole)
                return block;
            return channelOf(block, taken);
        };
        return how;
    }
    // The block size decides which frames share one scale, so changing it changes the samples of a
    // mix. The reads inside stay small: 1323000 frames take 80 reads of 16384 and one of 12280.
    how.blockFrames = maxRead;
    // `summed` is copied into the closure, which keeps the list alive for the mixer's span on each
    // call.
    how.readBlock = [read, rate, summed = choice.summed](AudioFile& from, int64_t frames) {
        AudioBuffer chunk(AudioFormat{rate, 1}, frames);
        ChannelMixer mixer(summed, chunk.channel(0));
        while (mixer.filled() < frames) {
            // Limited to the frames still missing, so that add() cannot run past the chunk.
            const auto block = read(from, std::min(kMonoReadFrames, frames - mixer.filled()));
            // An empty read means the file ended early; without this exit the loop would go on
            // asking for frames that do not come.
            if (block.empty())
                break;
            mixer.add(block);
        }
        // After a short read the chunk shrinks to the frames that were really mixed, so no
        // trailing silence is converted.
        chunk.resize(mixer.finish());
        return chunk;
    };
    return how;
}

void logResamplingSeconds(int64_t frames, double inputRate)
{
    Logging::debug("Resampling ", platform::fixedText(double(frames) / inputRate, 2), " seconds of audio");
}

// The chunks a range's conversion reads, each reduced to one channel.
void logChunks(int64_t start, int64_t end, double inputRate, int64_t maxRead, bool defaulted)
{
    // `maxRead` must be positive or the loop would not advance; resampleAudio rejects 0 before
    // calling. For frames 0 to 100000 and a maxRead of 40000 it logs three ranges, the last from
    // 80000 to 100000.
    for (int64_t position = start; position < end; position += maxRead) {
        const int64_t reached = position + std::min(end - position, maxRead);
        Logging::debug("Resampling ", platform::fixedText(double(position) / inputRate, 2), "s - ",
            platform::fixedText(double(reached) / inputRate, 2), "s");
        if (defaulted)
            Logging::debug(kNoValidChannels);
    }
}

// Converted samples copied to their places in `samples`.
platform::SampleSink copyingInto(std::span<float> samples)
{
    // The sink keeps a view, not the samples: their storage must neither move nor go away before
    // the conversion ends. It takes no lock, so calls running at the same time must cover separate
    // ranges.
    return [samples](int64_t offset, std::span<const float> converted) {
        std::copy(converted.begin(), converted.end(), samples.begin() + offset);
    };
}

void logBufferDetails(const char* what, double rate, int channels, int64_t frames)
{
    Logging::debug(what, " details - Sample Rate: ", platform::shortestText(rate), " Hz, Channel Count: ", channels,
        ", Frame Length: ", frames, ", Duration: ", platform::shortestText(double(frames) / rate), "s");
}

} // namespace

AudioBuffer AudioProcessor::loadAudio(const std::filesystem::path& path, const AudioInputConfig::ChannelMode& channelMode,
    std::optional<double> startTime, std::optional<double> endTime,
    std::optional<uint32_t> maxReadFrameSize)
{
    // Checked before opening, so that a missing file is reported as a WhisperError with its path
    // and not as the reader's own error.
    requireExisting(path);
    AudioFile file(path);
    return loadAudio(file, channelMode, startTime, endTime, maxReadFrameSize);
}

AudioBuffer AudioProcessor::loadAudio(AudioFile& file, const AudioInputConfig::ChannelMode& channelMode,
    std::optional<double> startTime, std::optional<double> endTime,
    std::optional<uint32_t> maxReadFrameSize)
{
    const double rate = file.format().sampleRate;
    const int channels = file.format().channelCount;
    const int64_t length = file.frameCount();
    if (length > kMaxFrameCount)
        throw WhisperError::loadAudioFailed("Audio file is too long");
    const double startSeconds = startTime.value_or(0.0);
    // An infinite end is accepted and later clamped to the file's length; a start must be finite,
    // and NaN is refused for both.
    if (!std::isfinite(startSeconds) || (endTime && std::isnan(*endTime)))
        throw WhisperError::loadAudioFailed("Invalid audio time range");

    const int64_t startFrame = std::clamp<int64_t>(int64_t(std::max(0.0, startSeconds * rate)), 0, length);
    int64_t endFrame = length;
    // Clamped as a double before the cast, since an infinite or huge end would not fit in an
    // int64_t. At 44100 Hz, a start of 1.5 s and an end of 20 s in a file of 441000 frames give
    // frames 66150 to 441000.
    if (endTime)
        endFrame = int64_t(std::clamp(*endTime * rate, 0.0, double(length)));
    // An end at or before the start gives an empty range, not an error.
    const int64_t frameCount = std::max<int64_t>(0, endFrame - startFrame);

    // resampleAudio takes its range from the file's read position, so this has to come first.
    file.seek(startFrame);
    AudioBuffer buffer;
    // Audio that is already mono at the target rate skips the converter, and its channel mode has
    // no effect.
    if (rate != sampleRate || channels != 1) {
        auto converted = resampleAudio(file, sampleRate, 1, channelMode, frameCount,
            maxReadFrameSize.value_or(uint32_t(kPieceReadFrames)));
        if (!converted)
            throw WhisperError::loadAudioFailed("Failed to process audio buffer");
        buffer = std::move(*converted);
    } else {
        try {
            buffer = file.read(startFrame, startFrame + frameCount);
        } catch (const std::exception& error) {
            throw WhisperError::loadAudioFailed(std::string("Failed to read audio file: ") + error.what());
        }
    }

    logBufferDetails("Audio source", rate, channels, length);
    logBufferDetails("Audio buffer", buffer.sampleRate(), buffer.channelCount(), buffer.frameCount());
    Logging::debugMemoryUsage("After loadAudio function");
    return buffer;
}

std::optional<AudioBuffer> AudioProcessor::resampleAudio(AudioFile& file, double targetSampleRate, int targetChannelCount,
    const AudioInputConfig::ChannelMode& channelMode,
    std::optional<int64_t> frameCount, uint32_t maxReadFrameSize)
{
    const double inputRate = file.format().sampleRate;
    const int64_t start = file.position();
    const int64_t length = file.frameCount();
    const int64_t count = std::max<int64_t>(0, frameCount.value_or(length));
    // `count` may reach past the file's end, for example when no count is given and the position
    // is not 0; only the frames up to the end are read.
    const int64_t end = std::min(start + count, length);

    const AudioFormat target{targetSampleRate, targetChannelCount};
    if (!target.isValid()) {
        Logging::error("Failed to create output audio format");
        return std::nullopt;
    }
    logResamplingSeconds(count, inputRate);
    const double exactCapacity = double(count) / inputRate * targetSampleRate;
    // Written as a negated comparison so that a NaN capacity is refused too. It must stay ahead of
    // logChunks, which would not finish with a read size of 0.
    if (!(exactCapacity <= double(kMaxFrameCount)) || maxReadFrameSize == 0) {
        Logging::error("Failed to create output buffer");
        return std::nullopt;
    }
    const auto choice = channelChoice(channelMode, file.format().channelCount);
    logChunks(start, end, inputRate, maxReadFrameSize, choice.defaulted);

    const auto how = conversionOf(file, choice, targetSampleRate, maxReadFrameSize, false);
    // Each range keeps its own truncated length, so consecutive pieces of a
    // file add up to the same count however it is cut.
    const int64_t samples = std::min(AudioFormatConverter::outputFrameCount(end - start, inputRate, targetSampleRate),
        int64_t(exactCapacity));
    AudioBuffer mono(how.target, samples);
    int64_t given = 0;
    try {
        // The whole range is one piece written from offset 0. Errors other than ConversionFailure,
        // cancellation among them, go on to the caller.
        given = platform::AudioPieces::convert(file, {start, end, 0, samples}, how, copyingInto(mono.channel(0)));
    } catch (const ConversionFailure& failure) {
        Logging::error(failure.line);
        return std::nullopt;
    }
    // The conversion may give fewer samples than were set aside; the unused tail is dropped.
    mono.resize(given);
    // The audio has been reduced to one channel whatever the target, so a stereo file requested as
    // stereo comes back with two equal channels.
    if (targetChannelCount == 1)
        return mono;
    // One channel copied into every output channel.
    auto channel = mono.takeChannels().front();
    return AudioBuffer::fromChannels(targetSampleRate, std::vector<std::vector<float>>(size_t(targetChannelCount), channel));
}

int64_t AudioProcessor::loadAudioInPieces(const std::filesystem::path& path, const AudioInputConfig::ChannelMode& channelMode,
    std::optional<double> startTime, std::optional<double> endTime, const SinkMaker& prepare)
{
    requireExisting(path);
    AudioFile file(path);
    const double rate = file.format().sampleRate;
    const int channels = file.format().channelCount;
    const int64_t length = file.frameCount();
    const double start = startTime.value_or(0.0);
    if (!std::isfinite(start))
        throw WhisperError::loadAudioFailed("Invalid audio time range");
    // An end that is not a number ends nowhere before the file's end.
    if (endTime && std::isnan(*endTime))
        endTime.reset();

    const bool direct = rate == sampleRate && channels == 1;
    const auto choice = channelChoice(channelMode, channels);
    const auto how = conversionOf(file, choice, sampleRate, kPieceReadFrames, direct);
    const auto pieces = platform::AudioPieces::cut(length, start, endTime, how);
    // The length limit applies only when there is something to load: an empty range of an overlong
    // file still gives 0 samples.
    if (!pieces.empty() && length > kMaxFrameCount)
        throw WhisperError::loadAudioFailed("Audio file is too long");
    // The last piece ends the output, so its offset plus its samples is the total: 9600000 +
    // 160000 gives 9760000.
    const int64_t total = pieces.empty() ? 0 : pieces.back().offset + pieces.back().samples;
    // Called once, before any conversion, and also for an empty range with a total of 0.
    // loadAudioAsSampleSource depends on that, since its store is created in this call.
    const auto sink = prepare(total);
    // Converted side by side, the pieces are one conversion in the log.
    if (!direct) {
        int64_t frames = 0;
        for (const auto& piece : pieces)
            frames += piece.end - piece.start;
        logResamplingSeconds(frames, rate);
    }
    // Logged once for the whole load, whereas resampleAudio repeats the line for each chunk.
    if (choice.defaulted)
        Logging::debug(kNoValidChannels);

    int64_t given = 0;
    try {
        // Pieces may reach the sink from several threads and out of order, so a sink must place
        // samples by offset and tolerate concurrent calls.
        given = platform::AudioPieces::convert(file, pieces, how, platform::modelThreadCount(), sink);
    } catch (const ConversionFailure& failure) {
        Logging::error(failure.line);
        throw WhisperError::loadAudioFailed("Failed to process audio buffer");
    }
    logBufferDetails("Audio source", rate, channels, length);
    logBufferDetails("Audio buffer", sampleRate, 1, given);
    Logging::debugMemoryUsage("After loadAudio function");
    return given;
}

std::vector<float> AudioProcessor::loadAudioAsFloatArray(const std::filesystem::path& path,
    const AudioInputConfig::ChannelMode& channelMode,
    std::optional<double> startTime, std::optional<double> endTime)
{
    std::vector<float> samples;
    const int64_t given = loadAudioInPieces(path, channelMode, startTime, endTime, [&](int64_t total) {
        // Sized before the sink takes its view; resizing later, while pieces are being written,
        // could move the storage away from under them.
        samples.resize(size_t(total));
        return copyingInto(samples);
    });
    // `total` was an upper estimate; the samples beyond those given are cut off.
    samples.resize(size_t(given));
    return samples;
}

platform::DiskBackedAudioSampleSource AudioProcessor::loadAudioAsSampleSource(const std::filesystem::path& path,
    const AudioInputConfig::ChannelMode& channelMode, std::optional<double> startTime, std::optional<double> endTime)
{
    // Optional because the store needs the total, which is known only once the range has been cut
    // into pieces.
    std::optional<platform::SampleStore> store;
    loadAudioInPieces(path, channelMode, startTime, endTime, [&](int64_t total) -> platform::SampleSink {
        store.emplace("quarlek-samples-", total);
        // Refers to the store itself, which outlives the sink because loadAudioInPieces returns
        // only after the conversion has ended.
        return [&kept = *store](int64_t offset, std::span<const float> samples) { kept.write(offset, samples); };
    });
    // Reached only after a successful load, so the store is not empty here and all its writes are
    // done.
    return store->finish();
}

std::vector<AudioLoadResult> AudioProcessor::loadAudio(const std::vector<std::filesystem::path>& paths,
    const AudioInputConfig::ChannelMode& channelMode)
{
    // Futures are kept in the order of the paths, and that alone fixes the order of the results,
    // whichever load ends first.
    std::vector<std::future<std::vector<float>>> loads;
    // launch::async starts each load at once instead of deferring it to get(). The path and mode
    // are copied so that no thread depends on the caller's arguments.
    for (const auto& path : paths)
        loads.push_back(std::async(std::launch::async,
            [path, channelMode] { return loadAudioAsFloatArray(path, channelMode, 0.0); }));
    std::vector<AudioLoadResult> results;
    for (auto& load : loads) {
        AudioLoadResult result;
        try {
            // get() waits for this load and rethrows what it threw; the handler stores that in the
            // entry, whose samples stay empty, and the loop goes on.
            result.samples = load.get();
        } catch (...) {
            result.error = std::current_exception();
        }
        results.push_back(std::move(result));
    }
    return results;
}

AudioBuffer AudioProcessor::loadAudioAsync(const std::filesystem::path& path)
{
    // Blocks the caller until the file is loaded, whatever the method's name suggests.
    return loadAudio(path, AudioInputConfig::SumChannels{});
}

std::optional<AudioBuffer> AudioProcessor::convertToMono(const AudioBuffer& buffer, const AudioInputConfig::ChannelMode& mode)
{
    // A buffer with one channel, or none, is returned as a copy without looking at the mode.
    if (buffer.channelCount() < 2)
        return buffer;
    const auto choice = channelChoice(mode, buffer.channelCount());
    if (choice.defaulted)
        Logging::debug(kNoValidChannels);
    if (choice.summed.empty())
        return channelOf(buffer, choice.taken);
    AudioBuffer mono(AudioFormat{buffer.sampleRate(), 1}, buffer.frameCount());
    ChannelMixer mixer(choice.summed, mono.channel(0));
    // The whole buffer is one block with one scale, so a long mix can differ in level from the one
    // resampleAudio makes chunk by chunk.
    mixer.add(buffer);
    mixer.finish();
    return mono;
}

std::optional<AudioBuffer> AudioProcessor::resampleAudio(const AudioBuffer& buffer, double targetSampleRate, int targetChannelCount)
{
    const AudioFormat target{targetSampleRate, targetChannelCount};
    if (!target.isValid()) {
        Logging::error("Failed to create output audio format");
        return std::nullopt;
    }
    // Built in a try of its own, so that a converter that cannot be created is logged differently
    // from a conversion that fails.
    std::optional<AudioFormatConverter> converter;
    try {
        converter.emplace(buffer.format(), target);
    } catch (const std::exception&) {
        Logging::error("Failed to create audio converter");
        return std::nullopt;
    }
    try {
        return resampleBuffer(buffer, *converter);
    } catch (const WhisperError& error) {
        Logging::error("Failed to resample buffer: ", error.what());
        return std::nullopt;
    }
}

AudioBuffer AudioProcessor::resampleBuffer(const AudioBuffer& buffer, AudioFormatConverter& converter)
{
    const double exact = converter.target().sampleRate * double(buffer.frameCount()) / converter.source().sampleRate;
    double capacity = exact;
    if (exact != std::trunc(exact)) {
        // From 32000 to 16000 Hz, 3 frames give 1.5 and become 2, while 5 give 2.5 and also become
        // 2. The minimum of 1 keeps a tiny buffer from vanishing; an empty one is exactly 0 and
        // stays empty.
        capacity = std::max(1.0, std::nearbyint(exact)); // halves to even
        Logging::debug("Rounding buffer frame capacity from ", platform::shortestText(exact), " to ",
            platform::shortestText(capacity), " to better fit new sample rate");
    }
    if (!(capacity <= double(kMaxFrameCount)))
        throw WhisperError::audioProcessingFailed("Failed to create converted buffer");
    try {
        AudioBuffer output = converter.convert(buffer);
        // finish() hands over what the converter still held back; without it the end of the audio
        // would be missing.
        output.append(converter.finish());
        // Forces the length computed above, whatever number of frames the converter produced.
        output.resize(int64_t(capacity));
        return output;
    } catch (const std::exception& error) {
        throw WhisperError::audioProcessingFailed(std::string("Error converting audio: ") + error.what());
    }
}

std::vector<float> AudioProcessor::convertBufferToArray(AudioBuffer& buffer, int64_t chunkSize)
{
    if (buffer.channelCount() < 1)
        return {};
    auto channel = buffer.channel(0);
    // A chunk size of 0 or less takes the whole channel in one step; the minimum of 1 keeps the
    // step from being 0. The size affects only the stepping, not the result.
    const auto step = std::size_t(chunkSize > 0 ? chunkSize : std::max<int64_t>(1, int64_t(channel.size())));
    std::vector<float> samples;
    samples.reserve(channel.size());
    for (std::size_t offset = 0; offset < channel.size(); offset += step) {
        // 2500 samples in chunks of 1024 are moved as 1024, 1024 and 452.
        const std::size_t count = std::min(step, channel.size() - offset);
        samples.insert(samples.end(), channel.begin() + offset, channel.begin() + offset + count);
        // Silenced only after the chunk has been copied; the other channels are left untouched.
        std::fill_n(channel.begin() + offset, count, 0.0f);
    }
    return samples;
}

std::optional<platform::MultiArray> AudioProcessor::padOrTrimAudio(const std::vector<float>& samples,
    int64_t startIndex, int64_t length, bool)
{
    // A start equal to the size is refused as well, so an empty vector gives nothing, whatever the
    // length. A length that is not positive logs the same line.
    if (startIndex < 0 || startIndex >= int64_t(samples.size()) || length <= 0) {
        Logging::error("startIndex is outside the buffer size");
        return std::nullopt;
    }
    platform::MultiArray window({length}, platform::MultiArrayDataType::float32);
    // With 10 samples, a start of 7 and a length of 5, three are copied and the last two places
    // are padding. Subtracting the start avoids the overflow that start plus length could cause.
    const int64_t count = std::min(length, int64_t(samples.size()) - startIndex);
    std::copy_n(samples.begin() + startIndex, count, window.data<float>());
    return window;
}

std::optional<WaveformImage> AudioProcessor::createWaveformImage(const std::vector<float>& samples, double width, double height)
{
    // The negated form also refuses NaN, and the product is taken in doubles so that huge sizes
    // cannot overflow an integer. A size of 100.7 by 2.9 counts as 100 by 2 and needs at least 200
    // samples.
    if (!(width >= 1 && height >= 1 && std::trunc(width) * std::trunc(height) <= double(samples.size())))
        return std::nullopt;
    WaveformImage image{int64_t(width), int64_t(height), {}};
    const auto bytes = std::size_t(image.width * image.height) * sizeof(float);
    image.pixels.resize(bytes);
    // Copies the floats' bytes unchanged, in the machine's own byte order; samples beyond the last
    // pixel are ignored.
    std::memcpy(image.pixels.data(), samples.data(), bytes);
    return image;
}

} // namespace quarlek
