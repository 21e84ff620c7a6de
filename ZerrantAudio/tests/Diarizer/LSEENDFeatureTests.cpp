/*
 * Follows audio on its way to the model: first the queue that cuts a sample stream into
 * overlapping windows, then the provider that turns audio into mel windows with a decoder mask and
 * a warm-up count. The queue is compared with a plain record of everything appended, under random
 * operations. The provider is drained into copies of its inputs, which are compared between whole,
 * split, repeated and restored streams. Both keep their position and leftover samples between
 * calls, and reset has to clear them.
 */
#include "TinyLSEEND.h"

#include "ZerrantAudio/Diarizer/Streaming/LSEENDFeatureProvider.h"
#include "ZerrantAudio/Diarizer/Streaming/StreamingChunkQueue.h"

#include <gtest/gtest.h>

#include <random>

using namespace zerrant;
using zerrant::testsupport::lseendConversation;
using zerrant::testsupport::lseendTone;
using zerrant::testsupport::tinyLSEENDMetadata;

namespace {

// What one model call would receive.
struct FedInput {
    std::vector<float> features;
    std::vector<float> mask;
    int64_t warmup = 0;
    // Compares all three fields, with exact float equality, so tests that use it allow no rounding
    // differences.
    bool operator==(const FedInput&) const = default;
};

std::vector<FedInput> drainInputs(LSEENDFeatureProvider& provider)
{
    std::vector<FedInput> inputs;
    // The provider keeps hold of the input it returns, so the tensors are copied out before the
    // next call can change them. A null pointer means that no full window is left.
    while (auto* input = provider.nextInput())
        inputs.push_back({input->melFeatures().toVector<float>(), input->decoderMask().toVector<float>(),
            input->warmupFrames});
    return inputs;
}

} // namespace

TEST(StreamingChunkQueue, WindowsMatchAPlainRecordOfEverythingAppended)
{
    std::mt19937 random(3);
    for (const auto& [chunk, left, right, stride] :
        {std::tuple{2, 1, 1, 1}, {3, 2, 0, 4}, {320, 128, 48, 1}, {1, 0, 0, 1}}) {
        StreamingChunkQueue queue(chunk, left, right, stride);
        // The queue starts with its left context filled with zeros, so the record does too. The
        // record never shrinks; position marks where the queue's unread part begins.
        std::vector<float> record(static_cast<size_t>(left * stride), 0.0f);
        size_t position = 0;
        const auto window = static_cast<size_t>((chunk + left + right) * stride);
        // A window also holds the context, but the queue moves on by the chunk alone, so
        // neighbouring windows overlap by (left + right) * stride values.
        const auto step = static_cast<size_t>(chunk * stride);
        float next = 1;
        for (int round = 0; round < 300; ++round) {
            const int action = std::uniform_int_distribution(0, 3)(random);
            if (action == 0) {
                std::vector<float> values(std::uniform_int_distribution<size_t>(0, 3 * window)(random));
                // Rising values make a shifted or repeated window visible. The largest window is
                // 496, so at most 300 * 3 * 496 = 446400 values are used, which a float still
                // counts exactly.
                for (float& value : values)
                    value = next++;
                queue.append(values);
                record.insert(record.end(), values.begin(), values.end());
            } else if (action == 1) {
                const auto zeros = std::uniform_int_distribution<int64_t>(0, static_cast<int64_t>(window))(random);
                queue.appendZeros(zeros);
                record.resize(record.size() + static_cast<size_t>(zeros), 0.0f);
            } else if (action == 2) {
                const auto popped = queue.popChunk();
                // A chunk may come out exactly when a full window is unread; a partial one must
                // stay in the queue untouched.
                ASSERT_EQ(popped.has_value(), record.size() - position >= window);
                if (popped) {
                    ASSERT_TRUE(std::equal(popped->begin(), popped->end(), record.begin() + position, record.begin() + position + window));
                    position += step;
                }
            } else {
                const int64_t expected = std::max<int64_t>(0,
                    (static_cast<int64_t>(record.size() - position) - (left + right) * stride) / (chunk * stride));
                ASSERT_EQ(queue.availableChunkCount(), expected);
                const auto popped = queue.popAllChunks();
                ASSERT_EQ(popped.has_value(), record.size() - position >= window);
                if (popped) {
                    // For chunk 2, left 1, right 1 and stride 1, 9 unread values hold (9 - 2) / 2
                    // = 3 chunks. The result has 3 * 2 + 4 - 2 = 8 values, and the position moves
                    // by 6, leaving 3 unread.
                    ASSERT_EQ(popped->size(), static_cast<size_t>(expected) * step + window - step);
                    ASSERT_TRUE(std::equal(popped->begin(), popped->end(), record.begin() + position));
                    position += static_cast<size_t>(expected) * step;
                }
            }
            ASSERT_EQ(queue.count(), static_cast<int64_t>(record.size() - position));
        }
        queue.reset();
        // Reset does not empty the queue but returns it to its start, with the zero left context
        // in place.
        EXPECT_EQ(queue.count(), left * stride);
        EXPECT_EQ(queue.head, 0);
    }
    // The starting zeros count as content, so a queue is empty at first only without left context.
    EXPECT_TRUE(StreamingChunkQueue(2, 0, 0, 1).isEmpty());
    EXPECT_FALSE(StreamingChunkQueue(2, 1, 0, 1).isEmpty());
}

TEST(LSEENDFeatureProvider, TheFirstWindowNeedsOneChunkOfAudioPlusTheContext)
{
    LSEENDFeatureProvider provider(tinyLSEENDMetadata());
    EXPECT_EQ(provider.nextInput(), nullptr);
    // H × S × C + N / 2 − H = 320 + 128 − 80 samples make the first 4 mel
    // frames; with the one left-context frame that is a whole window.
    const auto audio = lseendTone(300, 0.1);
    provider.addAudio(std::span(audio).first(367));
    EXPECT_EQ(provider.availableChunkCount(), 0);
    EXPECT_EQ(provider.nextInput(), nullptr);
    provider.addAudio(std::span(audio).subspan(367, 1));
    EXPECT_EQ(provider.availableChunkCount(), 1);

    const auto inputs = drainInputs(provider);
    ASSERT_EQ(inputs.size(), 1u);
    const auto& first = inputs.front();
    // The first of the two output frames is lost to the convolution delay, so it is masked out and
    // counted as warm-up; later calls use both.
    EXPECT_EQ(first.mask, (std::vector<float>{0, 1}));
    EXPECT_EQ(first.warmup, 1);
    // Frame 0 is the left context, frame 1 the first real frame, which the
    // running mean turns into zeros; frame 2 differs from it.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(first.features[i], 0.0f) << i;
    // Each mel frame has 8 values, so 0 to 15 above cover frames 0 and 1, and 16 to 23 are frame
    // 2.
    EXPECT_NE(std::vector<float>(first.features.begin() + 16, first.features.begin() + 24), std::vector<float>(8, 0.0f));

    provider.addAudio(std::span(audio).subspan(368, 320));
    const auto second = drainInputs(provider);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second.front().mask, (std::vector<float>{1, 1}));
    EXPECT_EQ(second.front().warmup, 0);
    // The window moved by one chunk (4 mel frames): its first frame was the previous window's last.
    EXPECT_TRUE(std::equal(second.front().features.begin(), second.front().features.begin() + 8, first.features.end() - 8));
}

TEST(LSEENDFeatureProvider, PiecesOfAnySizeAndRepeatedStreamsGiveTheSameInputs)
{
    const auto speech = lseendConversation();
    LSEENDFeatureProvider whole(tinyLSEENDMetadata());
    whole.addAudio(speech);
    whole.flush();
    const auto expected = drainInputs(whole);
    // Guards the comparisons below, which would prove little if hardly any input came out.
    ASSERT_GT(expected.size(), 10u);

    std::mt19937 random(11);
    LSEENDFeatureProvider pieces(tinyLSEENDMetadata());
    // The second pass uses the same provider after a reset, with other piece sizes, so state left
    // over from the first would show up as a difference.
    for (int stream = 0; stream < 2; ++stream) {
        std::vector<FedInput> fed;
        for (size_t start = 0; start < speech.size();) {
            const size_t size = std::min(speech.size() - start, std::uniform_int_distribution<size_t>(0, 900)(random));
            // Sizes may be 0, so empty additions are covered. The last argument is random because
            // it must not affect the inputs.
            pieces.addAudio(std::span(speech).subspan(start, size), 8000.0, random() % 2 == 0);
            const auto some = drainInputs(pieces);
            fed.insert(fed.end(), some.begin(), some.end());
            start += size;
        }
        pieces.flush(false);
        const auto rest = drainInputs(pieces);
        fed.insert(fed.end(), rest.begin(), rest.end());
        EXPECT_EQ(fed, expected) << "stream " << stream;
        pieces.reset();
    }
}

TEST(LSEENDFeatureProvider, FlushPadsTheTailToWholeChunks)
{
    // Each chunk is 320 samples; the flush adds its 368 samples of padding and
    // rounds up, so n samples give ceil(n / 320) + 1 calls.
    for (const auto& [samples, calls] : {std::pair{1, 2}, {320, 2}, {333, 3}, {1000, 5}}) {
        LSEENDFeatureProvider provider(tinyLSEENDMetadata());
        const auto tone = lseendTone(300, 1.0);
        provider.addAudio(std::span(tone).first(static_cast<size_t>(samples)));
        // For 333 samples the audio rounds up to 640, and 640 + 368 = 1008. The first window takes
        // 368 of these and the other 640 give two more, so 3 calls.
        provider.flush();
        EXPECT_EQ(drainInputs(provider).size(), static_cast<size_t>(calls)) << samples;
        provider.flush();
        EXPECT_EQ(drainInputs(provider).size(), 2u) << samples; // padding alone is one more chunk and its context
    }
}

TEST(LSEENDFeatureProvider, RestoreReturnsToTheSnapshotWithOrWithoutItsCaches)
{
    const auto speech = lseendConversation();
    const auto metadata = tinyLSEENDMetadata();
    LSEENDFeatureProvider provider(metadata);
    provider.addAudio(std::span(speech).first(2000));
    LSEENDInput* input = provider.nextInput();
    ASSERT_NE(input, nullptr);
    // Reads through the pointer obtained above, which works because the provider goes on using the
    // same input object.
    const auto scale = [&] { return input->state().encRetScale.value(0); };
    input->state().encRetScale.setValue(0, 3.0); // as a model call leaves its caches

    // Restoring consumes a snapshot, so each of the three uses below needs its own, all taken at
    // the same point.
    auto withCaches = provider.snapshot();
    auto keepingCaches = provider.snapshot();
    auto forResuming = provider.snapshot();
    const auto following = drainInputs(provider);
    ASSERT_GE(following.size(), 2u);

    // Moves the provider well past the snapshot, in its caches and its audio, so that a restore
    // which did nothing would be noticed.
    const auto advance = [&] {
        input->state().encRetScale.setValue(0, 9.0);
        provider.addAudio(std::span(speech).subspan(2000));
        provider.flush();
        drainInputs(provider);
    };
    advance();
    provider.restore(std::move(withCaches));
    EXPECT_EQ(scale(), 3.0);
    EXPECT_EQ(drainInputs(provider), following);

    advance();
    // With true, only the audio side goes back: the scale keeps the 9.0 set by advance, while the
    // inputs to come are the same as before.
    provider.restore(std::move(keepingCaches), true);
    EXPECT_EQ(scale(), 9.0);
    EXPECT_EQ(drainInputs(provider), following);

    // A snapshot can also start a new provider, which must need nothing from the old one except
    // the metadata.
    LSEENDFeatureProvider resumed(metadata, std::move(forResuming));
    EXPECT_EQ(drainInputs(resumed), following);

    provider.reset();
    EXPECT_EQ(scale(), 0.0);
}
