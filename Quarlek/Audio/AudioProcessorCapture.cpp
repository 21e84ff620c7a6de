/*
 * Records live audio from a sound server, turning each delivered buffer into 16 kHz mono floats
 * stored beside one energy record. Buffers travel on the stream's thread from handleTappedBuffer
 * to processBuffer, which stores them and then calls the callback. mutex_ guards the samples,
 * energy and callback; engineMutex_ guards the capture, state and last device; the two are not
 * held together here. stopRecording ends a recording and drops its callback, while pauseRecording
 * keeps callback and samples for resumeRecordingLive.
 */
#include "Quarlek/Audio/AudioProcessor.h"

#include "Quarlek/Support/Logging.h"

#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Audio/AudioSourceWatcher.h"

#include <algorithm>
#include <limits>
#include <sstream>

namespace quarlek {

// The running recording ("engine"): the server stream and the converter for
// buffers that arrive in another format than 16 kHz mono.
struct AudioProcessor::Capture {
    std::unique_ptr<platform::AudioCaptureStream> stream;
    // Null when the stream already delivers AudioFormat::speech(). Without it, handleTappedBuffer
    // drops any buffer of another sample rate.
    std::unique_ptr<platform::AudioFormatConverter> converter;
};

namespace {

std::string recordText(const AudioEnergy::Record& record)
{
    std::ostringstream text;
    text << "(rel: " << record.rel << ", avg: " << record.avg << ", max: " << record.max << ", min: " << record.min
         << ")";
    return text.str();
}

} // namespace

AudioProcessor::AudioProcessor(platform::SoundServerOptions server)
    : handle_(std::make_shared<Handle>())
    , server_(std::move(server))
{
    // A raw back pointer, valid until the destructor clears it; it is read under handle_->mutex.
    handle_->processor = this;
}

AudioProcessor::~AudioProcessor()
{
    {
        // Clearing the pointer comes first: a termination handler that holds this mutex finishes
        // its stopRecording before destruction goes on, and a later one finds null and does
        // nothing.
        std::lock_guard lock(handle_->mutex);
        handle_->processor = nullptr;
    }
    stopRecording();
}

std::vector<float> AudioProcessor::audioSamples() const
{
    std::lock_guard lock(mutex_);
    return samples_;
}

void AudioProcessor::purgeAudioSamples(int64_t keepingLast)
{
    std::lock_guard lock(mutex_);
    // With 48000 samples stored, keepingLast 16000 erases the first 32000 and 0 erases all. A
    // negative count, or one not below the size, changes nothing. The energy records stay in every
    // case.
    if (keepingLast >= 0 && keepingLast < int64_t(samples_.size()))
        samples_.erase(samples_.begin(), samples_.end() - keepingLast);
}

std::vector<AudioEnergy::Record> AudioProcessor::audioEnergy() const
{
    std::lock_guard lock(mutex_);
    return energy_;
}

std::vector<float> AudioProcessor::relativeEnergy() const
{
    std::lock_guard lock(mutex_);
    std::vector<float> levels;
    levels.reserve(energy_.size());
    for (const auto& record : energy_)
        levels.push_back(record.rel);
    return levels;
}

int64_t AudioProcessor::relativeEnergyWindow() const { return relativeEnergyWindow_; }
void AudioProcessor::setRelativeEnergyWindow(int64_t window) { relativeEnergyWindow_ = window; }
int64_t AudioProcessor::minBufferLength() const { return minBufferLength_; }

// The id given to the last startRecordingLive that got its engine running, even if that id was not
// found and the default input was used. Pausing, resuming and stopping leave it alone.
std::optional<uint32_t> AudioProcessor::lastInputDevice() const
{
    std::lock_guard lock(engineMutex_);
    return lastInputDevice_;
}

bool AudioProcessor::isRecording() const
{
    std::lock_guard lock(engineMutex_);
    return state_ == State::recording;
}

bool AudioProcessor::isInputSuppressed() const { return inputSuppressed_; }
void AudioProcessor::setInputSuppressed(bool suppressed) { inputSuppressed_ = suppressed; }

void AudioProcessor::processBuffer(const std::vector<float>& samples)
{
    BufferCallback callback;
    AudioEnergy::Record record;
    int64_t stored = 0;
    {
        std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), samples.begin(), samples.end());
        // The noise reference is the lowest average among up to 20 earlier records, taken before
        // this buffer's own record is added. Averages of 0.02, 0.01 and 0.03 give 0.01; the first
        // buffer of a recording has no earlier record and is measured against infinity.
        float reference = std::numeric_limits<float>::infinity();
        const std::size_t recent = std::min<std::size_t>(energy_.size(), 20);
        for (auto it = energy_.end() - std::ptrdiff_t(recent); it != energy_.end(); ++it)
            reference = std::min(reference, it->avg);
        const auto levels = AudioEnergy::energy(samples);
        record = {AudioEnergy::relativeEnergy(samples, reference), levels.avg, levels.max, levels.min};
        energy_.push_back(record);
        // Copied so that it can run after mutex_ is released: a callback may then call
        // audioSamples or purgeAudioSamples, which lock the same mutex.
        callback = callback_;
        stored = int64_t(samples_.size());
    }
    if (callback)
        callback(samples);
    // Logs only when the stored total is an exact multiple of this product: a length of 1600 and a
    // window of 20 give a line at 32000, 64000 and so on. The check for a positive product also
    // prevents a division by zero.
    const int64_t progressEvery = minBufferLength_ * relativeEnergyWindow_;
    if (progressEvery > 0 && stored % progressEvery == 0)
        Logging::debug("Current audio size: ", stored, " samples, most recent buffer: ", samples.size(),
            " samples, most recent energy: ", recordText(record));
}

void AudioProcessor::handleTappedBuffer(const platform::AudioBuffer& buffer)
{
    platform::AudioBuffer speech;
    if (buffer.sampleRate() == sampleRate) {
        speech = buffer;
    } else {
        try {
            // Held during the whole conversion, because stopRecording, pauseRecording and
            // startEngine take capture_ away under this mutex and the converter would otherwise be
            // destroyed while in use.
            std::lock_guard lock(engineMutex_);
            if (!capture_ || !capture_->converter)
                return;
            speech = resampleBuffer(buffer, *capture_->converter);
        } catch (const std::exception& error) {
            Logging::error("Failed to resample buffer: ", error.what());
            return;
        }
    }
    std::vector<float> samples = convertBufferToArray(speech);
    // Suppressed input is stored as silence rather than skipped, so the sample count keeps pace
    // with the recording time.
    if (inputSuppressed_)
        std::fill(samples.begin(), samples.end(), 0.0f);
    processBuffer(samples);
}

void AudioProcessor::startEngine(std::optional<uint32_t> inputDeviceID)
{
    platform::CaptureOptions options;
    options.framesPerBuffer = minBufferLength_;
    options.format = platform::AudioFormat::speech();
    options.streamName = "Live transcription";
    options.server = server_;
    if (inputDeviceID) {
        const auto devices = platform::listAudioInputSources(server_);
        const auto device = std::find_if(devices.begin(), devices.end(),
            [&](const auto& source) { return source.index == *inputDeviceID; });
        if (device != devices.end()) {
            options.source = platform::CaptureSource::named(device->name);
            Logging::info("Successfully set input device.");
        } else {
            // The recording goes on from the default input.
            Logging::error("Error setting input device: no input with id ", *inputDeviceID);
        }
    }
    auto capture = std::make_unique<Capture>();
    // The stream's thread delivers into this processor until stopRecording,
    // which every path to the processor's end goes through.
    capture->stream = std::make_unique<platform::AudioCaptureStream>(
        options, [this](const platform::AudioBuffer& buffer) { handleTappedBuffer(buffer); });
    if (capture->stream->format() != platform::AudioFormat::speech())
        capture->converter = std::make_unique<platform::AudioFormatConverter>(capture->stream->format(),
            platform::AudioFormat{sampleRate, 1});
    std::unique_ptr<Capture> previous;
    {
        std::lock_guard lock(engineMutex_);
        // The new capture is complete before it is installed, so a stream that fails to open
        // leaves the running one and the state untouched. The old one is stopped below, outside
        // the lock, since its thread may be waiting for engineMutex_ in handleTappedBuffer.
        previous = std::exchange(capture_, std::move(capture));
        state_ = State::recording;
    }
    if (previous)
        previous->stream->stop();
}

void AudioProcessor::startRecordingLive(std::optional<uint32_t> inputDeviceID, BufferCallback callback)
{
    stopRecording();
    {
        std::lock_guard lock(mutex_);
        samples_.clear();
        energy_.clear();
        callback_ = std::move(callback);
    }
    // The buffers are emptied and the callback set before this call, as the stream may deliver at
    // once and its first samples would otherwise be lost.
    startEngine(inputDeviceID);
    std::lock_guard lock(engineMutex_);
    lastInputDevice_ = inputDeviceID;
}

platform::ChannelReceiver<std::vector<float>> AudioProcessor::startStreamingRecordingLive(
    std::optional<uint32_t> inputDeviceID)
{
    auto [sender, receiver] = platform::makeChannel<std::vector<float>>(platform::ChannelBuffering::unbounded, 0);
    // A failed start is not thrown to the caller; it closes the channel with the exception, so the
    // consumer meets it when reading.
    try {
        startRecordingLive(inputDeviceID, [sender](const std::vector<float>& samples) { sender.send(samples); });
        // The consumer may let go of the channel after the processor is gone.
        sender.setOnTermination([handle = std::weak_ptr<Handle>(handle_)] {
            const auto held = handle.lock();
            if (!held)
                return;
            std::lock_guard lock(held->mutex);
            if (auto* processor = held->processor)
                processor->stopRecording();
        });
    } catch (...) {
        sender.finish(std::current_exception());
    }
    // receiver is a structured binding, which a plain return would copy instead of move.
    return std::move(receiver);
}

// Does nothing unless recording. The callback, samples and energy stay, so a resumed recording
// appends to what is there.
void AudioProcessor::pauseRecording()
{
    std::unique_ptr<Capture> paused;
    {
        std::lock_guard lock(engineMutex_);
        if (state_ != State::recording)
            return;
        paused = std::move(capture_);
        state_ = State::paused;
    }
    // Never null here: the recording state and capture_ are set together and cleared together
    // under engineMutex_.
    paused->stream->stop();
}

void AudioProcessor::resumeRecordingLive(std::optional<uint32_t> inputDeviceID, BufferCallback callback)
{
    std::optional<uint32_t> last;
    {
        std::lock_guard lock(engineMutex_);
        if (state_ == State::stopped && inputDeviceID == lastInputDevice_)
            return; // stopped: nothing to resume
        last = lastInputDevice_;
    }
    // A recording already running on the last started device is left alone and at most gets a new
    // callback. A different id opens a new stream, and startEngine then stops the old one.
    if (inputDeviceID != last || isRecording() == false)
        startEngine(inputDeviceID);
    // An empty callback means keeping the present one, not removing it.
    if (callback) {
        std::lock_guard lock(mutex_);
        callback_ = std::move(callback);
    }
}

// May be called in any state and more than once; without a capture it only resets the state and
// the callback. The stream is stopped outside engineMutex_, which its thread may need to finish a
// buffer.
void AudioProcessor::stopRecording()
{
    std::unique_ptr<Capture> stopped;
    {
        std::lock_guard lock(engineMutex_);
        stopped = std::move(capture_);
        state_ = State::stopped;
    }
    // The stream's last buffers still go to the callback; whoever gave it
    // may be gone once the recording has ended.
    if (stopped)
        stopped->stream->stop();
    std::lock_guard lock(mutex_);
    callback_ = nullptr;
}

std::optional<platform::MultiArray> AudioProcessor::padOrTrim(const std::vector<float>& samples, int64_t startIndex,
    int64_t length) const
{
    return padOrTrimAudio(samples, startIndex, length);
}

std::vector<AudioDevice> AudioProcessor::getAudioDevices(const platform::SoundServerOptions& server)
{
    std::vector<AudioDevice> devices;
    try {
        for (const auto& source : platform::listAudioInputSources(server))
            devices.push_back({source.index, source.description});
    } catch (const std::exception& error) {
        Logging::error("Error: Unable to get the audio devices: ", error.what());
    }
    return devices;
}

// True when at least one input source is listed. A server that can't be reached counts as no
// permission, since getAudioDevices logs the error and returns an empty list.
bool AudioProcessor::requestRecordPermission(const platform::SoundServerOptions& server)
{
    return !getAudioDevices(server).empty();
}

} // namespace quarlek
