/*
 * Turns queued texts into audio frames on a task of its own. Texts enter one channel through
 * enqueue; SessionState::run takes them in order, splits them into chunks and sends the frames of
 * each chunk into a second channel, read through frames. Finishing the input lets queued texts
 * complete, while cancel also stops the task and waits for it. mutex_ guards the session's channel
 * ends and cancelMutex_ the join.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSession.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstants.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSessionState.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizerLog.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsTextChunking.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/UnicodeText.h"

namespace zerrant {

namespace PocketTtsSynthesizer {

// Ends when the text channel is finished and empty, on cancellation, or when a chunk reports
// false.
void SessionState::run(platform::ChannelReceiver<std::string>& texts, const platform::ChannelSender<AudioFrame>& frames)
{
    int64_t utteranceIndex = 0;
    while (auto text = texts.receive()) {
        if (platform::isCancelled())
            return;
        const std::string trimmed = platform::trimmingWhitespace(*text);
        // Blank text yields no frames and uses no utterance index: "a", " ", "b" become utterances
        // 0 and 1.
        if (trimmed.empty())
            continue;
        const auto chunks = chunkText(trimmed, models.constants->tokenizer, PocketTtsConstants::maxTokensPerChunk, language);
        logger().info("Session enqueued '" + trimmed + "', " + std::to_string(chunks.size()) + " chunk(s)");
        for (size_t i = 0; i < chunks.size(); ++i) {
            if (platform::isCancelled())
                return;
            // False ends the whole session, not just this utterance.
            if (!generateChunk(chunks[i], int64_t(i), int64_t(chunks.size()), utteranceIndex, frames))
                return;
        }
        ++utteranceIndex;
    }
}

bool SessionState::generateChunk(const TextChunk& chunk, int64_t chunkIndex, int64_t chunkCount, int64_t utteranceIndex,
    const platform::ChannelSender<AudioFrame>& frames)
{
    const auto [prepared, framesAfterEos] = prepareText(chunk.text, chunk.isMidSentence, language);
    logger().info("Session chunk " + std::to_string(chunkIndex) + ": '" + prepared + "'");
    // The prepared text goes to encode as it is: encode marks the word boundaries itself.
    const auto ids = models.constants->tokenizer.encode(prepared);
    const auto rows = embedTokens(ids, models.constants->textEmbedTable);
    // Prefilling changes the cache, so each chunk works on its own copy and the voice snapshot
    // stays as it was for the next one.
    auto state = copyKVCacheState(voiceKVSnapshot);
    prefillText(state, rows, models.condModel, models.condLayerKeys);
    // Unlike the KV cache, mimiState and rng belong to the session and are not reset between
    // chunks here.
    return runFrameLoop(models, bosEmb, state, framesAfterEos, estimateMaxFrames(chunk.text), mimiState, rng, temperature,
        "Session chunk " + std::to_string(chunkIndex), [&](std::vector<float> samples, int64_t step) {
            frames.send(AudioFrame {std::move(samples), step, chunkIndex, chunkCount, utteranceIndex});
        });
}

} // namespace PocketTtsSynthesizer

std::shared_ptr<PocketTtsSession> PocketTtsSession::start(std::shared_ptr<PocketTtsSynthesizer::SessionState> state)
{
    std::shared_ptr<PocketTtsSession> session(new PocketTtsSession());
    session->startGeneration(std::move(state));
    return session;
}

void PocketTtsSession::startGeneration(std::shared_ptr<PocketTtsSynthesizer::SessionState> state)
{
    auto [textSender, textReceiver] = platform::makeChannel<std::string>();
    auto [frameSender, frameReceiver] = platform::makeChannel<PocketTtsSynthesizer::AudioFrame>();
    auto texts = std::make_shared<platform::ChannelReceiver<std::string>>(std::move(textReceiver));
    // The task holds the state and its channel ends but not the session. Holding the session would
    // keep it alive, and its destructor, which cancels the task, could not run.
    platform::Task generation(
        [state, texts, frames = frameSender] {
            try {
                state->run(*texts, frames);
                frames.finish();
            } catch (const platform::CancellationError&) {
                // Cancellation closes the stream as a normal end; other exceptions are passed on
                // to the reader of the frames.
                frames.finish();
            } catch (...) {
                frames.finish(std::current_exception());
            }
        },
        "PocketTTS session");
    // May run on the generation thread (when it finishes the frames): it
    // stops and closes, never joins.
    frameSender.setOnTermination([token = generation.token(), textSender]() mutable {
        token.cancel();
        textSender.finish();
    });
    // Set before start returns the session, so callers never see it without its channels and task.
    std::lock_guard lock(mutex_);
    texts_ = textSender;
    frames_ = std::move(frameReceiver);
    generation_ = std::move(generation);
}

// Blocks until the task has ended, so no generation outlives the session.
PocketTtsSession::~PocketTtsSession() { cancel(); }

void PocketTtsSession::enqueue(std::string text)
{
    std::lock_guard lock(mutex_);
    if (texts_)
        texts_->send(std::move(text));
}

void PocketTtsSession::finishInput()
{
    std::lock_guard lock(mutex_);
    if (texts_)
        texts_->finish();
}

// May be called again or from several threads: cancelMutex_ lets one caller at a time test and
// join, and later ones find the task no longer joinable or wait their turn.
void PocketTtsSession::cancel()
{
    std::lock_guard serial(cancelMutex_);
    {
        // Released before the join, so enqueue and frames aren't held up while the task winds
        // down.
        std::lock_guard lock(mutex_);
        if (texts_)
            texts_->finish();
    }
    // generation_ is set once, before the session is handed out.
    if (generation_.isValid()) {
        generation_.cancel();
        generation_.join();
    }
}

PocketTtsFrameStream PocketTtsSession::frames()
{
    std::lock_guard lock(mutex_);
    // The receiver can be given away once. Later calls get a stream that is already finished, so a
    // reader ends at once instead of waiting for frames that go elsewhere.
    if (frames_) {
        PocketTtsFrameStream stream(std::move(*frames_));
        frames_.reset();
        return stream;
    }
    auto [sender, receiver] = platform::makeChannel<PocketTtsSynthesizer::AudioFrame>();
    sender.finish();
    return PocketTtsFrameStream(std::move(receiver));
}

} // namespace zerrant
