#include "Platform/Audio/AudioCaptureStream.h"

#include "Platform/Audio/Internal/DeliveryThread.h"
#include "Platform/Audio/Internal/PulseConnection.h"
#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

namespace {

const Logger& captureLogger()
{
    static const Logger value(logSubsystem, "AudioCapture");
    return value;
}

struct Handlers {
    AudioCaptureStream::BufferHandler onBuffer;
    AudioCaptureStream::EndHandler onEnd;
};

} // namespace

// Everything below the public object. libpulse calls the static callbacks on
// its main-loop thread with the lock held; they only collect samples and
// hand whole buffers to the delivery thread.
struct AudioCaptureStream::Stream {
    enum class Start {
        connecting,
        ready,
        failed
    };

    CaptureOptions options;
    std::shared_ptr<const Handlers> handlers;
    AudioFormat format;
    std::atomic<bool> running{false};

    mutable std::mutex sourceMutex;
    std::string currentSource;

    // Under the main-loop lock:
    pa_stream* stream = nullptr;
    std::string streamDevice; // the source `stream` was opened on
    pa_sample_spec spec{};
    bool specKnown = false;
    std::vector<float> collected; // interleaved, less than one buffer
    uint64_t samplesRead = 0; // taken from the server, interleaved
    // Set by the stop: the samples the server had captured by then.
    std::optional<uint64_t> stopAt;
    bool stopRequested = false;
    bool ended = false;
    std::string followedSink;
    int failuresInRow = 0; // streams that died before they ran

    // Under the connection's reply mutex, for the start and the stop:
    Start start = Start::connecting;
    int startError = 0;
    bool stopPointKnown = false;
    bool drained = false; // everything up to the stop point read, or nothing more comes

    DeliveryThread delivery{"audio-capture"};
    // Last: destroyed first, so no callback outlives the members above.
    std::unique_ptr<PulseConnection> connection;

    Stream(CaptureOptions captureOptions, std::shared_ptr<const Handlers> streamHandlers)
        : options(std::move(captureOptions))
        , handlers(std::move(streamHandlers))
    {
    }

    void open()
    {
        if (options.framesPerBuffer < 1 || options.framesPerBuffer > 10'000'000)
            throw std::invalid_argument("AudioCaptureStream: frames per buffer out of range");
        if (options.format && !options.format->isValid())
            throw std::invalid_argument("AudioCaptureStream: invalid format");
        if (options.source.kind() == CaptureSource::Kind::named && options.source.name().empty())
            throw std::invalid_argument("AudioCaptureStream: empty source name");

        connection = std::make_unique<PulseConnection>(options.server);
        std::string device;
        switch (options.source.kind()) {
        case CaptureSource::Kind::defaultInput: {
            // Without a real input the server's default source is the
            // monitor of an output: recording it would pass the system's
            // sound off as the microphone.
            const auto defaults = connection->defaults();
            if (defaults.source.empty() || !connection->isInput(defaults.source))
                throw SoundServerError(SoundServerError::Kind::noInput);
            break;
        }
        case CaptureSource::Kind::named:
            device = options.source.name();
            break;
        case CaptureSource::Kind::systemAudio: {
            const auto defaults = connection->defaults();
            if (!defaults.sink.empty())
                device = connection->monitorOf(defaults.sink);
            if (device.empty())
                throw SoundServerError(SoundServerError::Kind::noOutput);
            followedSink = defaults.sink;
            break;
        }
        }

        {
            PulseConnection::Lock lock(*connection);
            // Before the start succeeds, the failure reaches the caller as
            // the constructor's exception instead.
            connection->setOnFailure([this](const std::string& reason) {
                if (running)
                    end(std::make_exception_ptr(
                        SoundServerError(SoundServerError::Kind::connectionLost, sourceLabel(), reason)));
            });
            openStream(device);
        }
        connection->waitUntil([this] { return start != Start::connecting; }, [this] { dropStream(); });
        int error = 0;
        {
            // Under the lock, so that a failure right after the start is
            // either seen here or reported as the end of a running stream.
            PulseConnection::Lock lock(*connection);
            connection->complete([&] { error = start == Start::failed ? (startError ? startError : PA_ERR_UNKNOWN) : 0; });
            if (error == 0 && stream)
                running = true;
            else
                dropStream();
        }
        if (!running) {
            const std::string reason = pa_strerror(error ? error : PA_ERR_KILLED);
            if (error == PA_ERR_NOENTITY) {
                switch (options.source.kind()) {
                case CaptureSource::Kind::named:
                    throw SoundServerError(SoundServerError::Kind::sourceNotFound, sourceLabel(), reason);
                case CaptureSource::Kind::defaultInput:
                    throw SoundServerError(SoundServerError::Kind::noInput, {}, reason);
                case CaptureSource::Kind::systemAudio:
                    throw SoundServerError(SoundServerError::Kind::noOutput, {}, reason);
                }
            }
            throw SoundServerError(SoundServerError::Kind::streamFailed, sourceLabel(), reason);
        }

        if (options.source.kind() == CaptureSource::Kind::systemAudio) {
            PulseConnection::Lock lock(*connection);
            pa_context_set_subscribe_callback(connection->context(), &Stream::serverEvent, this);
            if (pa_operation* operation
                = pa_context_subscribe(connection->context(), PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
                pa_operation_unref(operation);
            // The default output may have changed while the stream started.
            followDefaultOutput();
        }
    }

    // The input named in errors: the requested name, or the one the server chose.
    std::string sourceLabel() const
    {
        if (options.source.kind() == CaptureSource::Kind::named)
            return options.source.name();
        if (options.source.kind() == CaptureSource::Kind::systemAudio)
            return {};
        std::lock_guard lock(sourceMutex);
        return currentSource;
    }

    // Creates the record stream on `device` (empty: the default input). The
    // first stream of a capture without a requested format takes the
    // source's own rate and channels; later ones (system audio following
    // the output) keep the format the capture has.
    void openStream(const std::string& device)
    {
        pa_sample_spec requested{PA_SAMPLE_FLOAT32NE, 48000, 2};
        pa_stream_flags_t flags = PA_STREAM_ADJUST_LATENCY;
        if (specKnown) {
            requested = spec;
        } else if (options.format) {
            requested.rate = static_cast<uint32_t>(options.format->sampleRate);
            requested.channels = static_cast<uint8_t>(options.format->channelCount);
        } else {
            flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_FIX_RATE | PA_STREAM_FIX_CHANNELS);
        }
        // A chosen input must not be swapped for another behind the
        // caller's back; system audio moves by itself (serverEvent).
        if (options.source.kind() != CaptureSource::Kind::defaultInput)
            flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);

        stream = pa_stream_new(connection->context(), options.streamName.c_str(), &requested, nullptr);
        if (!stream) {
            failStart(pa_context_errno(connection->context()));
            return;
        }
        streamDevice = device;
        pa_stream_set_state_callback(stream, &Stream::stateChanged, this);
        pa_stream_set_read_callback(stream, &Stream::readable, this);
        pa_buffer_attr attributes;
        std::memset(&attributes, 0xff, sizeof attributes);
        // Small fragments: the server hands data over every 20 ms, and
        // whole buffers are assembled here.
        attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(20'000, &requested));
        if (pa_stream_connect_record(stream, device.empty() ? nullptr : device.c_str(), &attributes, flags) < 0)
            failStart(pa_context_errno(connection->context()));
    }

    void failStart(int error)
    {
        if (running) {
            streamLost(error);
            return;
        }
        connection->complete([&] {
            start = Start::failed;
            startError = error;
        });
    }

    void dropStream()
    {
        if (!stream)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        streamDevice.clear();
    }

    static void stateChanged(pa_stream* changed, void* self)
    {
        auto* capture = static_cast<Stream*>(self);
        if (changed != capture->stream)
            return;
        switch (pa_stream_get_state(changed)) {
        case PA_STREAM_READY: {
            if (!capture->specKnown) {
                capture->spec = *pa_stream_get_sample_spec(changed);
                capture->specKnown = true;
                capture->format = {static_cast<double>(capture->spec.rate), capture->spec.channels};
            }
            const char* device = pa_stream_get_device_name(changed);
            {
                std::lock_guard lock(capture->sourceMutex);
                capture->currentSource = device ? device : "";
            }
            capture->failuresInRow = 0;
            if (!capture->running)
                capture->connection->complete([capture] { capture->start = Start::ready; });
            break;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            capture->failStart(pa_context_errno(capture->connection->context()));
            break;
        default:
            break;
        }
    }

    // The stream died while recording.
    void streamLost(int error)
    {
        if (ended)
            return;
        if (pa_context_get_state(connection->context()) != PA_CONTEXT_READY) {
            end(std::make_exception_ptr(
                SoundServerError(SoundServerError::Kind::connectionLost, sourceLabel(), pa_strerror(error))));
            return;
        }
        if (options.source.kind() == CaptureSource::Kind::systemAudio && ++failuresInRow <= 3) {
            // Its output went away: go on with whatever output is the
            // default now (ends with an error when there is none).
            captureLogger().notice("System audio lost its output (", pa_strerror(error), "); following the default output");
            dropStream();
            followedSink.clear();
            followDefaultOutput();
            return;
        }
        end(std::make_exception_ptr(
            SoundServerError(SoundServerError::Kind::streamFailed, sourceLabel(), pa_strerror(error))));
    }

    static void readable(pa_stream* source, size_t, void* self)
    {
        auto* capture = static_cast<Stream*>(self);
        if (source == capture->stream)
            capture->collect();
    }

    void collect()
    {
        while (stream && pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0) {
                streamLost(pa_context_errno(connection->context()));
                return;
            }
            if (bytes == 0)
                break;
            size_t samples = bytes / sizeof(float);
            // What the input hears after the stop is not the recording's.
            if (stopAt)
                samples = static_cast<size_t>(std::min<uint64_t>(samples, *stopAt - std::min(*stopAt, samplesRead)));
            samplesRead += samples;
            if (data) {
                const auto* floats = static_cast<const float*>(data);
                collected.insert(collected.end(), floats, floats + samples);
            } else {
                collected.insert(collected.end(), samples, 0.0f); // a hole: keep the time line
            }
            pa_stream_drop(stream);
        }
        if (stopAt && samplesRead >= *stopAt)
            connection->complete([this] { drained = true; });
        deliverWholeBuffers();
    }

    void deliverWholeBuffers()
    {
        const size_t size = static_cast<size_t>(options.framesPerBuffer) * static_cast<size_t>(format.channelCount);
        if (size == 0)
            return;
        size_t offset = 0;
        while (collected.size() - offset >= size) {
            deliver(std::vector<float>(collected.begin() + static_cast<ptrdiff_t>(offset),
                collected.begin() + static_cast<ptrdiff_t>(offset + size)));
            offset += size;
        }
        collected.erase(collected.begin(), collected.begin() + static_cast<ptrdiff_t>(offset));
    }

    void deliver(std::vector<float> samples)
    {
        delivery.post([handlers = handlers, format = format, samples = std::move(samples)] {
            if (handlers->onBuffer)
                handlers->onBuffer(AudioBuffer::fromInterleaved(format, samples));
        });
    }

    // Ends the capture (under the lock): the rest of the samples, then onEnd.
    void end(std::exception_ptr error)
    {
        if (ended)
            return;
        ended = true;
        running = false;
        dropStream();
        const size_t channels = static_cast<size_t>(std::max(format.channelCount, 1));
        collected.resize(collected.size() - collected.size() % channels);
        if (!collected.empty())
            deliver(std::exchange(collected, {}));
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& reason) {
                captureLogger().error("Recording ended: ", reason.what());
            }
        }
        delivery.post([handlers = handlers, error] {
            if (handlers->onEnd)
                handlers->onEnd(error);
        });
        delivery.finish();
        connection->complete([this] { drained = true; });
    }

    static void serverEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* self)
    {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
            static_cast<Stream*>(self)->followDefaultOutput();
    }

    // Looks up the default output and moves to its monitor when it changed.
    void followDefaultOutput()
    {
        if (ended)
            return;
        pa_operation* operation = pa_context_get_server_info(
            connection->context(),
            [](pa_context* context, const pa_server_info* info, void* self) {
                auto* capture = static_cast<Stream*>(self);
                if (capture->ended)
                    return;
                const std::string sink = info && info->default_sink_name ? info->default_sink_name : "";
                if (sink.empty()) {
                    if (!capture->stream)
                        capture->end(std::make_exception_ptr(SoundServerError(SoundServerError::Kind::noOutput)));
                    return;
                }
                if (sink == capture->followedSink && capture->stream)
                    return;
                pa_operation* lookup = pa_context_get_sink_info_by_name(context, sink.c_str(), &Stream::sinkFound, self);
                if (lookup)
                    pa_operation_unref(lookup);
            },
            this);
        if (operation)
            pa_operation_unref(operation);
        else if (!stream)
            end(std::make_exception_ptr(SoundServerError(SoundServerError::Kind::connectionLost)));
    }

    static void sinkFound(pa_context*, const pa_sink_info* info, int, void* self)
    {
        auto* capture = static_cast<Stream*>(self);
        if (capture->ended)
            return;
        if (!info) {
            // The output went away between the two questions; the server
            // announces its new default next, and that event brings us here
            // again (or ends the capture when there is no output left).
            return;
        }
        capture->followedSink = info->name;
        const std::string monitor = info->monitor_source_name ? info->monitor_source_name : "";
        if (monitor.empty() || (capture->stream && monitor == capture->streamDevice))
            return;
        captureLogger().info("System audio now follows ", info->name);
        capture->dropStream();
        capture->openStream(monitor);
    }

    // Before the stream goes: what the input had captured when the stop came
    // still sits in the server (its latency: a device's buffer, a block of
    // a source that hands over its sound in blocks), so it is asked for the
    // stream's latency and read until that much more has come.
    void drain()
    {
        pa_operation* operation = nullptr;
        {
            PulseConnection::Lock lock(*connection);
            if (ended || !stream)
                return;
            if (!std::exchange(stopRequested, true)) {
                operation = pa_stream_update_timing_info(stream, &Stream::timingKnown, this);
                if (!operation)
                    return;
            }
        }
        try {
            if (operation)
                connection->waitFor(operation, [this] { return stopPointKnown; });
            connection->waitUntil([this] { return drained; });
        } catch (const SoundServerError&) {
            // A server that stalls or goes: the stop keeps what came.
        }
    }

    static void timingKnown(pa_stream* timed, int success, void* self)
    {
        auto* capture = static_cast<Stream*>(self);
        pa_usec_t latency = 0;
        int negative = 0;
        // A stream that was replaced meanwhile (system audio following the
        // output) has nothing more to give.
        if (!success || timed != capture->stream || pa_stream_get_latency(timed, &latency, &negative) < 0 || negative)
            latency = 0;
        capture->stopAt = capture->samplesRead + pa_usec_to_bytes(latency, &capture->spec) / sizeof(float);
        capture->connection->complete([capture] { capture->stopPointKnown = true; });
        capture->collect();
    }

    void stop()
    {
        if (!connection)
            return;
        drain();
        {
            PulseConnection::Lock lock(*connection);
            if (!ended) {
                collect(); // what the server has handed over already
                end(nullptr);
            }
        }
        delivery.join();
    }
};

AudioCaptureStream::AudioCaptureStream(CaptureOptions options, BufferHandler onBuffer, EndHandler onEnd)
    : stream_(std::make_shared<Stream>(std::move(options),
        std::make_shared<const Handlers>(Handlers{std::move(onBuffer), std::move(onEnd)})))
{
    stream_->open();
}

AudioCaptureStream::~AudioCaptureStream()
{
    stream_->stop();
}

const AudioFormat& AudioCaptureStream::format() const { return stream_->format; }

std::string AudioCaptureStream::sourceName() const
{
    std::lock_guard lock(stream_->sourceMutex);
    return stream_->currentSource;
}

bool AudioCaptureStream::isRunning() const { return stream_->running; }

void AudioCaptureStream::stop() { stream_->stop(); }

} // namespace platform
