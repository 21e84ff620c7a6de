/*
 * Runs a recording from a sound-server stream into a WAV file. start() asks the subclass's plan()
 * for source, formats and an optional transform, opens the file and then the stream, whose
 * callbacks write, count and pass on each buffer. stop() ends the stream before it closes the
 * file. The callbacks hold the Session by shared_ptr and never the capture object itself; the same
 * Session serves later recordings, so handlers stay set.
 */
#include "VondrelMac/Capture/SoundServerCapture.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Sleep.h"
#include "Platform/Files/FileError.h"
#include "Platform/Log/Logger.h"
#include "Platform/Values/ExceptionText.h"
#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelCore/Support/LogSubsystem.h"

namespace vondrel {

namespace {

const platform::Logger& captureLogger()
{
    static const platform::Logger value(logSubsystem, "Capture");
    return value;
}

} // namespace

// Shared with the stream's thread. `file` belongs to that thread while a
// stream runs and to the owner once it has stopped.
struct SoundServerCapture::Session {
    std::atomic<bool> paused{false};
    std::atomic<bool> broken{false};
    std::atomic<int64_t> framesWritten{0};
    std::atomic<double> fileRate{0};
    std::optional<WavFileWriter> file;

    std::mutex handlersMutex;
    LiveSamplesHandler live;
    FailureHandler failure;

    LiveSamplesHandler liveHandler()
    {
        // The handler is copied under the lock and called outside it, so it may itself replace the
        // handlers without a deadlock.
        std::lock_guard lock(handlersMutex);
        return live;
    }

    // Once per recording.
    void fail(const std::string& message)
    {
        // The exchange lets only the first failure through, such as a write error followed by the
        // stream ending with one. The stream stays set, so stop() is still needed before the next
        // start().
        if (broken.exchange(true))
            return;
        captureLogger().error("Capture stopped: ", message);
        FailureHandler handler;
        {
            std::lock_guard lock(handlersMutex);
            handler = failure;
        }
        if (handler)
            handler(message);
    }
};

SoundServerCapture::SoundServerCapture(platform::SoundServerOptions server, std::chrono::milliseconds stopGrace)
    : server_(std::move(server))
    , stopGrace_(stopGrace)
    , session_(std::make_shared<Session>())
{
}

SoundServerCapture::~SoundServerCapture()
{
    if (stream_)
        stream_->stop();
}

double SoundServerCapture::sampleRate() const
{
    return sampleRate_.load();
}

bool SoundServerCapture::isPaused() const
{
    return session_->paused.load();
}

int64_t SoundServerCapture::framesWritten() const
{
    return session_->framesWritten.load();
}

double SoundServerCapture::secondsWritten() const
{
    const double rate = session_->fileRate.load();
    // 96000 frames at 48000 are 2 seconds; before the first start the rate is 0 and so is the
    // result.
    return rate > 0 ? static_cast<double>(session_->framesWritten.load()) / rate : 0;
}

void SoundServerCapture::setPaused(bool paused)
{
    session_->paused.store(paused);
}

void SoundServerCapture::setOnLiveSamples(LiveSamplesHandler handler)
{
    std::lock_guard lock(session_->handlersMutex);
    session_->live = std::move(handler);
}

SoundServerCapture::LiveSamplesHandler SoundServerCapture::onLiveSamples() const
{
    return session_->liveHandler();
}

void SoundServerCapture::setOnFailure(FailureHandler handler)
{
    std::lock_guard lock(session_->handlersMutex);
    session_->failure = std::move(handler);
}

void SoundServerCapture::start(const std::filesystem::path& file)
{
    if (stream_)
        throw AudioCaptureError::alreadyCapturing();
    // Qualified with this because the new variable hides the method of the same name.
    Plan plan = this->plan();

    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        throw platform::FileError(file.parent_path(), "Cannot create the recordings folder (" + error.message() + ")");

    auto session = session_;
    // The file and counters must be ready before the stream exists, since its thread may deliver
    // buffers straight away.
    session->file.emplace(file, plan.fileFormat, WavFileWriter::Creation::uniqueName);
    session->broken.store(false);
    session->framesWritten.store(0);
    session->fileRate.store(plan.fileFormat.sampleRate);
    auto written = session->file->path();

    auto onBuffer = [session, transform = plan.transform](const platform::AudioBuffer& captured) {
        if (session->paused.load() || session->broken.load())
            return;
        std::optional<platform::AudioBuffer> transformed;
        if (transform)
            transformed = transform(captured);
        const auto& buffer = transformed ? *transformed : captured;
        if (buffer.empty())
            return;
        try {
            session->file->write(buffer.interleaved());
        } catch (const std::exception& e) {
            session->fail(e.what());
            return;
        }
        // Counted only after a successful write, so paused, empty and failed buffers add no time.
        session->framesWritten.fetch_add(buffer.frameCount());
        if (auto live = session->liveHandler())
            live(buffer);
    };
    auto onEnd = [session](std::exception_ptr error) {
        if (error)
            session->fail(platform::exceptionText(error, "Unknown capture failure"));
    };

    try {
        stream_ = std::make_unique<platform::AudioCaptureStream>(plan.capture, onBuffer, onEnd);
    } catch (...) {
        session->file.reset();
        // Removes the path really created, as the requested name may belong to an earlier
        // recording. The error-code overload keeps a failed removal from replacing the stream's
        // exception.
        std::filesystem::remove(written, error);
        throw;
    }
    currentURL_ = written;
}

void SoundServerCapture::stop()
{
    if (!stream_)
        throw AudioCaptureError::notCapturing();
    auto stream = std::move(stream_);
    stream->stop();
    stream.reset();
    try {
        platform::sleepFor(stopGrace_);
    } catch (const platform::CancellationError&) {
        // A cancelled caller still gets a complete file.
    }
    // Taken only once the stream is gone and its thread no longer writes. A moved-from optional
    // still holds a value, hence the reset.
    auto file = std::move(session_->file);
    session_->file.reset();
    if (file)
        file->close();
}

} // namespace vondrel
