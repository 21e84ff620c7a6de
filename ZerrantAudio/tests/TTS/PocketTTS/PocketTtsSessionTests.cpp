/*
 * Drives a speech session from text queue to frame stream: enqueue adds texts, finishInput closes
 * the queue, and frames() gives the stream that drain reads until it ends or throws. The cases
 * check the order and numbering of frames, equality with the one-shot synthesizer, and a session
 * that ends by error, by cancel, by a reader that leaves or by destruction. Each case calls
 * loadedStore first, because the session takes its voice from that store.
 */
#include "PocketTtsFixtures.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSession.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/RecordedLog.h"

#include <filesystem>

using namespace zerrant;
using namespace zerrant::testsupport;
namespace synth = zerrant::PocketTtsSynthesizer;
using Ending = PocketTinyPack::Ending;

namespace {

constexpr auto sessionLanguage = PocketTtsLanguage::english;

struct Received {
    std::vector<synth::AudioFrame> frames;
    std::string error;
};

// Takes ownership of the stream, so no reader is left once it returns. Frames that arrived before
// an error are kept beside its message; an empty message means the stream ended normally.
Received drain(PocketTtsFrameStream stream)
{
    Received received;
    try {
        while (auto frame = stream.next())
            received.frames.push_back(std::move(*frame));
    } catch (const std::exception& error) {
        received.error = error.what();
    }
    return received;
}

std::shared_ptr<PocketTtsSession> session(PocketTtsModelStore& store, uint64_t seed = 3, float temperature = 0.7f)
{
    return synth::makeSession(store.voiceData("alba"), seed, sessionLanguage, temperature);
}

// Linux lists one entry per live thread of the process in this folder, so a thread that was not
// joined shows up as a higher count.
size_t threadCount() { return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {})); }

} // namespace

TEST_F(PocketLocalPackTest, SessionSpeaksQueuedTextsAsOneStream)
{
    auto& loaded = loadedStore();
    platform::testsupport::RecordedLog log;
    auto speaker = session(loaded, 3, 0.0f);
    // Blank text is neither logged as enqueued nor given an utterance index: the first spoken text
    // below still gets index 0.
    speaker->enqueue(" \n  ");
    speaker->enqueue("hello there my good friend");
    speaker->enqueue("hello there my good friend");
    speaker->finishInput();
    speaker->enqueue("dropped after the end of input");
    const auto received = drain(speaker->frames());
    EXPECT_EQ(received.error, "");
    ASSERT_EQ(received.frames.size(), 26u);
    // Each text yields 13 frames, so frame 12 is utterance 0, frame 12, and frame 13 is utterance
    // 1, frame 0.
    for (size_t i = 0; i < 26; ++i) {
        EXPECT_EQ(received.frames[i].utteranceIndex, int64_t(i / 13));
        EXPECT_EQ(received.frames[i].frameIndex, int64_t(i % 13));
    }
    // The same text from the same voice state: only the decoder's counter,
    // which ran on across the texts, tells the frames apart.
    for (size_t i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(received.frames[i + 13].samples[0] - received.frames[i].samples[0], 13.0f);
    // Four enqueue calls leave two messages, since the blank text and the one after finishInput
    // are not queued. The voice is prefilled once and its state reused for the second text.
    EXPECT_EQ(log.messagesOf("PocketTtsSynthesizer", "Session enqueued").size(), 2u);
    EXPECT_EQ(log.messagesOf("PocketTtsSynthesizer", "Session voice prefill at position "),
        std::vector<std::string> {"Session voice prefill at position 10"});
    EXPECT_TRUE(drain(speaker->frames()).frames.empty());
}

TEST_F(PocketLocalPackTest, SessionFramesEqualTheOneShotSynthesizer)
{
    auto& loaded = loadedStore();
    const std::string text = "aa bb cc dd ee. ff gg hh ii jj. kk ll mm nn oo, and a few more words to split this.";
    auto speaker = session(loaded, 21);
    speaker->enqueue(text);
    speaker->finishInput();
    auto spoken = drain(speaker->frames()).frames;
    const auto oneShot = drain(synth::synthesizeStreaming(text, "alba", 21, 0.7f, 50, sessionLanguage)).frames;
    ASSERT_EQ(spoken.size(), oneShot.size());
    // One-shot frames carry no utterance index, so it is cleared here before whole frames are
    // compared.
    for (auto& frame : spoken) {
        EXPECT_EQ(frame.utteranceIndex, 0);
        frame.utteranceIndex.reset();
    }
    EXPECT_EQ(spoken, oneShot);
}

TEST_F(PocketLocalPackTest, SessionErrorsCancellationAndDeparture)
{
    // An error in the third chunk: two chunks of frames, then the error; later texts are not spoken.
    auto& failing = loadedStore({Ending::atStep10, 28});
    const std::string three = "aa bb cc dd ee ff gg hh ii jj kk ll. mm nn oo pp qq rr ss tt uu vv ww xx. yy zz aa bb cc dd ee ff gg hh ii jj.";
    auto speaker = session(failing);
    speaker->enqueue(three);
    speaker->enqueue("never spoken");
    // finishInput was not called, so it is the error that ends this stream; otherwise drain would
    // wait for more text.
    const auto received = drain(speaker->frames());
    // Two chunks of 13 frames make 26, so the decoder's limit of 28 lets two frames of the third
    // chunk through before it fails.
    EXPECT_EQ(received.frames.size(), 28u);
    EXPECT_EQ(received.frames.back().chunkIndex, 2);
    EXPECT_NE(received.error, "");

    auto& endless = loadedStore({Ending::never});
    std::string forty = "a";
    for (int i = 1; i < 40; ++i)
        forty += " a";
    // Taken after the store is loaded and before the endless sessions start, so the comparison at
    // the end covers just the threads these add.
    const size_t threadsBefore = threadCount();
    {
        auto cancelled = session(endless);
        cancelled->enqueue(forty);
        auto frames = cancelled->frames();
        ASSERT_TRUE(frames.next());
        cancelled->cancel();
        const auto rest = drain(std::move(frames));
        EXPECT_EQ(rest.error, "");
        // Forty words are allowed 525 frames as one chunk and this pack signals no end of speech,
        // so a count under 300 shows that cancel cut the generation short.
        EXPECT_LT(rest.frames.size(), 300u);
        cancelled->cancel();
    }
    {
        // A consumer that leaves stops the generation and closes the queue.
        platform::testsupport::RecordedLog log;
        auto left = session(endless);
        left->enqueue(forty);
        {
            auto frames = left->frames();
            ASSERT_TRUE(frames.next());
        }
        left->cancel();
        left->enqueue("hello");
        left->cancel();
        EXPECT_EQ(log.messagesOf("PocketTtsSynthesizer", "Session enqueued").size(), 1u);
    }
    {
        // Destroyed with its frames unread and its queue open.
        auto abandoned = session(endless);
        abandoned->enqueue(forty);
    }
    EXPECT_EQ(threadCount(), threadsBefore);
}
