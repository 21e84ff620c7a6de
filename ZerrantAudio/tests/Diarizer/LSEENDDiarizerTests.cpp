/*
 * Runs a streaming speaker diarizer over a tiny model written to a temporary folder and checks
 * that its timeline depends on the audio and not on how the audio arrives. Samples go in through
 * process or processComplete, the model turns each 320-sample chunk into two frames, and
 * finalizeSession flushes what is left. The tests compare the resulting predictions and segments
 * between streamed, whole, resampled and file input. Others follow the state that outlives a call:
 * named speakers, the timeline object and the installed model.
 */
#include "TinyLSEEND.h"

#include "ZerrantAudio/Diarizer/Streaming/LSEENDDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDError.h"
#include "ZerrantAudio/Models/ModelRegistry.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <random>

using namespace zerrant;
using platform::testsupport::TemporaryFolder;
using zerrant::testsupport::lseendConversation;
using zerrant::testsupport::lseendTone;
using zerrant::testsupport::writeTinyLSEEND;

namespace {

// Fails in three ways: the call returns normally, it throws an LSEENDError of another kind or
// text, or it throws another type, which escapes to gtest.
void expectLSEENDNotInitialized(const std::function<void()>& call, const char* what)
{
    try {
        call();
        ADD_FAILURE() << what << " ran without a model";
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.kind(), LSEENDErrorKind::notInitialized) << what;
        EXPECT_STREQ(error.what(), "notInitialized");
    }
}

// Gives each slot its own list of segments, so timelines of different diarizers can be compared by
// value without comparing speaker objects.
std::map<int64_t, std::vector<DiarizerSegment>> finalizedBySlot(const DiarizerTimeline& timeline)
{
    std::map<int64_t, std::vector<DiarizerSegment>> segments;
    for (const auto& [slot, speaker] : timeline.speakers())
        segments[slot] = speaker->finalizedSegments();
    return segments;
}

// Streams the samples in pieces of random size, then finalizes.
void streamInPieces(LSEENDDiarizer& diarizer, std::span<const float> samples, double rate, uint32_t seed,
    size_t largest = 900)
{
    std::mt19937 random(seed);
    for (size_t start = 0; start < samples.size();) {
        // Pieces hold at least one sample, so the loop advances each time. The default limit of
        // 900 is nearly three chunks of 320, so one call may complete no chunk or several.
        const size_t size = std::min(samples.size() - start, std::uniform_int_distribution<size_t>(1, largest)(random));
        diarizer.process(samples.subspan(start, size), rate);
        start += size;
    }
    diarizer.finalizeSession();
}

// gtest builds a new fixture for each test, so tests share neither folder nor model. Within one
// test, several diarizers may use the same model object, and their streams must not affect each
// other.
class LSEENDDiarizerTest : public ::testing::Test {
protected:
    std::shared_ptr<LSEENDModel> loadModel()
    {
        return std::make_shared<LSEENDModel>(writeTinyLSEEND(folder.path() / "m.mlmodelc"),
            platform::ComputeUnits::cpuOnly);
    }
    // Must stay declared before model: members are initialized in this order, and loadModel writes
    // into the folder. Destruction runs the other way, so the fixture lets go of the model first.
    TemporaryFolder folder;
    std::shared_ptr<LSEENDModel> model = loadModel();
};

} // namespace

TEST_F(LSEENDDiarizerTest, WithoutAModelOnlyEmptyAudioIsAccepted)
{
    LSEENDDiarizer diarizer;
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_FALSE(diarizer.targetSampleRate());
    EXPECT_FALSE(diarizer.modelFrameHz());
    EXPECT_FALSE(diarizer.numSpeakers());
    // Without a model or a given configuration the timeline still exists, with one speaker and
    // frames of 0.1 s.
    EXPECT_EQ(diarizer.timeline()->numSpeakers(), 1);
    EXPECT_FLOAT_EQ(diarizer.timeline()->config().frameDurationSeconds, 0.1f);
    EXPECT_NO_THROW(diarizer.addAudio({}));
    const std::vector<float> audio(100, 0.1f);
    expectLSEENDNotInitialized([&] { diarizer.addAudio(audio); }, "addAudio");
    // The missing model is reported even though no audio was accepted; with a model, the same call
    // on an empty stream just returns nothing.
    expectLSEENDNotInitialized([&] { diarizer.process(); }, "process");
    expectLSEENDNotInitialized([&] { diarizer.processComplete(audio, std::nullopt, std::nullopt, true, {}); },
        "processComplete");
    expectLSEENDNotInitialized([&] { diarizer.enrollSpeaker(audio, std::nullopt, "Ana", false); }, "enrollSpeaker");
    expectLSEENDNotInitialized([&] { diarizer.finalizeSession(); }, "finalizeSession");
}

TEST_F(LSEENDDiarizerTest, TheFirstCallLosesTheConvolutionDelay)
{
    LSEENDDiarizer diarizer(model, std::nullopt);
    EXPECT_EQ(diarizer.targetSampleRate(), 8000);
    // The float 0.02f widens to slightly less than 0.02, so the rate is a little above 50, and
    // EXPECT_DOUBLE_EQ would reject a plain 50.
    EXPECT_DOUBLE_EQ(*diarizer.modelFrameHz(), 1.0 / static_cast<double>(0.02f));
    EXPECT_EQ(diarizer.timeline()->numSpeakers(), 2);

    const auto audio = lseendConversation();
    // The first window needs 368 samples, so 367 give no result and the next single sample
    // completes it.
    EXPECT_FALSE(diarizer.process(std::span(audio).first(367), std::nullopt));
    EXPECT_EQ(diarizer.timeline()->numFrames(), 0);
    const auto first = diarizer.process(std::span(audio).subspan(367, 1), std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chunkResult.finalizedFrameCount, 1); // chunk 2 minus delay 1
    EXPECT_EQ(first->chunkResult.tentativeFrameCount, 0);
    diarizer.process(std::span(audio).subspan(368, 3 * 320), std::nullopt);
    // One call for the first window and three for the 3 * 320 samples make 4 calls of 2 frames: 8
    // frames fed, of which the first is lost to the delay.
    EXPECT_EQ(diarizer.numFramesProcessed(), 7);
    EXPECT_EQ(diarizer.framesFedToModel(), 8);
}

TEST_F(LSEENDDiarizerTest, AStreamAndTheWholeRecordingGiveTheSameTimeline)
{
    const auto audio = lseendConversation();
    LSEENDDiarizer whole(model, std::nullopt);
    std::vector<std::array<int64_t, 3>> progress;
    whole.processComplete(audio, 8000.0, std::nullopt, true,
        [&](int64_t done, int64_t total, int64_t calls) { progress.push_back({done, total, calls}); });
    const auto calls = static_cast<int64_t>(progress.size());
    ASSERT_GT(calls, 100);
    // There is one callback per model call, and progress ends on a whole number of 320-sample
    // chunks, with done equal to total.
    EXPECT_EQ(progress.back(), (std::array<int64_t, 3>{calls * 320, calls * 320, calls}));
    // The delay is paid once per stream and not per call: 100 calls would give 199 frames.
    EXPECT_EQ(whole.numFramesProcessed(), 2 * calls - 1);

    // Low tone from 1 s to 3 s is slot 0, high tone from 3 s is slot 1.
    const auto& timeline = *whole.timeline();
    for (const auto& [second, speaking] : {std::pair{2.0, 0}, {2.8, 0}, {3.5, 1}, {4.5, 1}}) {
        // Second 2.0 is input frame 100 and so timeline frame 99. The chosen times keep away from
        // the changes at 1 s and 3 s, where predictions may still be settling.
        const auto frame = static_cast<int64_t>(second / 0.02) - 1; // the delay frame is dropped
        EXPECT_GT(timeline.finalizedPrediction(speaking, frame), 0.5f) << second;
        EXPECT_LT(timeline.finalizedPrediction(1 - speaking, frame), 0.5f) << second;
    }
    const auto segments = finalizedBySlot(timeline);
    ASSERT_TRUE(segments.contains(0) && segments.contains(1));

    for (const uint32_t seed : {1u, 2u}) {
        LSEENDDiarizer streamed(model, std::nullopt);
        streamInPieces(streamed, audio, 8000, seed);
        // Equality is exact, with no tolerance: cutting the audio elsewhere must not change a
        // single prediction.
        EXPECT_EQ(streamed.timeline()->finalizedPredictions(), timeline.finalizedPredictions()) << seed;
        EXPECT_EQ(finalizedBySlot(*streamed.timeline()), segments) << seed;
        // The session is already finalized, so a second call has nothing to add and must not
        // produce more frames.
        EXPECT_FALSE(streamed.finalizeSession());
    }

    // Capture buffers at 48 kHz land on the same frames.
    const auto captured = lseendConversation(48000);
    // A buffer of 4096 samples at 48 kHz is about 682.67 samples at the model's 8 kHz, so
    // fractions must carry over from one buffer to the next. Losing them would make the frame
    // count drift from the one for the whole recording.
    LSEENDDiarizer live(model, std::nullopt);
    for (size_t start = 0; start < captured.size(); start += 4096)
        live.process(std::span(captured).subspan(start, std::min<size_t>(4096, captured.size() - start)), 48000.0);
    live.finalizeSession();
    EXPECT_EQ(live.numFramesProcessed(), whole.numFramesProcessed());
    const auto liveSegments = finalizedBySlot(*live.timeline());
    for (const auto& [slot, list] : segments) {
        ASSERT_TRUE(liveSegments.contains(slot));
        // Resampled audio is not sample for sample the same, so the segment lists may differ in
        // detail. The longest segment of each slot stands for its speech, and its ends may move by
        // 2 frames, or 0.04 s.
        const auto longest = [](const std::vector<DiarizerSegment>& all) {
            return *std::max_element(all.begin(), all.end(),
                [](const auto& a, const auto& b) { return a.frameCount() < b.frameCount(); });
        };
        EXPECT_NEAR(longest(liveSegments.at(slot)).startFrame, longest(list).startFrame, 2) << slot;
        EXPECT_NEAR(longest(liveSegments.at(slot)).endFrame, longest(list).endFrame, 2) << slot;
    }
}

TEST_F(LSEENDDiarizerTest, ResetAndAFileStartTheStreamAfresh)
{
    const auto audio = lseendConversation();
    LSEENDDiarizer diarizer(model, std::nullopt);
    streamInPieces(diarizer, audio, 8000, 3);
    const auto first = diarizer.timeline()->finalizedPredictions();
    diarizer.reset();
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    EXPECT_TRUE(diarizer.timeline()->speakers().empty());
    // The other seed cuts the audio at other places, so equality shows both that reset left
    // nothing behind and that the pieces do not matter.
    streamInPieces(diarizer, audio, 8000, 4);
    EXPECT_EQ(diarizer.timeline()->finalizedPredictions(), first); // the call counter started again too

    const auto file = folder.path() / "conversation.wav";
    // Samples are written as 32-bit floats, so the file brings back the same values and the
    // comparison can be exact.
    platform::writeAudioFile(file, platform::AudioBuffer::mono(8000, audio), {"pcm_f32le", 0, ""});
    // There is no reset before this call: processing a whole file has to drop the finished stream
    // by itself.
    diarizer.processComplete(file, std::nullopt, true, {});
    EXPECT_EQ(diarizer.timeline()->finalizedPredictions(), first);
}

TEST_F(LSEENDDiarizerTest, AnUndoneEnrolmentLeavesTheStreamAsItWas)
{
    const auto audio = lseendConversation();
    // 20000 samples are 62.5 chunks, so the split leaves unprocessed audio in the buffer. Undoing
    // the enrolment has to bring that back as well as the timeline.
    const auto split = std::span(audio).first(20000);
    const auto rest = std::span(audio).subspan(20000);
    const auto enrolment = lseendTone(300, 1.0);
    LSEENDDiarizer enrolled(model, std::nullopt);
    // This one gets the same names and audio but never enrols anyone, so it shows what the stream
    // should look like.
    LSEENDDiarizer plain(model, std::nullopt);
    for (auto* diarizer : {&enrolled, &plain}) {
        diarizer->timeline()->addSpeaker("Ana", 0);
        diarizer->timeline()->addSpeaker("Cy", 1);
        diarizer->process(split, std::nullopt);
    }
    const int64_t fedBefore = enrolled.framesFedToModel();
    // Every slot already has a name, so "Bob" cannot be placed.
    EXPECT_EQ(enrolled.enrollSpeaker(enrolment, std::nullopt, "Bob", false), nullptr);
    EXPECT_GT(enrolled.framesFedToModel(), fedBefore); // the flushed tail was run, and stays counted
    EXPECT_EQ(enrolled.timeline()->takeSnapshot(), plain.timeline()->takeSnapshot());

    for (auto* diarizer : {&enrolled, &plain}) {
        diarizer->process(rest, std::nullopt);
        diarizer->finalizeSession();
    }
    // Later predictions depend on the buffered audio and on the model's carried state, so a match
    // here covers what the timeline snapshot alone may not show.
    EXPECT_EQ(enrolled.timeline()->finalizedPredictions(), plain.timeline()->finalizedPredictions());
    EXPECT_EQ(enrolled.timeline()->speakers().at(0)->name(), "Ana");

    // With permission the best slot takes the new name.
    LSEENDDiarizer overwriting(model, std::nullopt);
    overwriting.timeline()->addSpeaker("Ana", 0);
    overwriting.timeline()->addSpeaker("Cy", 1);
    overwriting.process(split, std::nullopt);
    const auto bob = overwriting.enrollSpeaker(enrolment, std::nullopt, "Bob", true);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->name(), "Bob");
    // A successful enrolment, unlike the refused one, does not return to the earlier stream: the
    // speakers stay but the segments of the split are gone.
    EXPECT_FALSE(overwriting.timeline()->hasSegments());
    // Either slot may win, so the test asks which one did and checks that the other kept its name:
    // Bob in slot 0 leaves Cy in slot 1.
    EXPECT_EQ(overwriting.timeline()->speakers().at(1 - bob->index())->name(), bob->index() == 0 ? "Cy" : "Ana");
}

TEST_F(LSEENDDiarizerTest, AnEnrolledSpeakerSurvivesTheNextWholeRecording)
{
    LSEENDDiarizer diarizer(model, std::nullopt);
    const auto ana = diarizer.enrollSpeaker(lseendTone(300, 1.0), std::nullopt, "Ana", false);
    ASSERT_NE(ana, nullptr);
    EXPECT_EQ(ana->name(), "Ana");
    EXPECT_FALSE(diarizer.timeline()->hasSegments());
    // Enrolment audio is not part of the stream, so the frame count starts from 0 for the
    // recording that follows.
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    // Compares the pointers, not the names: the caller's handle must be the speaker in the
    // timeline, so that segments found later show up through it.
    EXPECT_EQ(diarizer.timeline()->speakers().at(ana->index()), ana);

    const auto audio = lseendConversation();
    diarizer.processComplete(audio, std::nullopt, std::nullopt, true, {});
    EXPECT_EQ(diarizer.timeline()->speakers().at(ana->index()), ana); // no segments before: speakers kept
    EXPECT_TRUE(ana->hasSegments());
    // The same call now meets a timeline with segments, which decides whether speakers are kept or
    // dropped.
    diarizer.processComplete(audio, std::nullopt, std::nullopt, true, {});
    for (const auto& [slot, speaker] : diarizer.timeline()->speakers())
        EXPECT_FALSE(speaker->name()) << slot; // segments before: a fresh timeline
}

TEST_F(LSEENDDiarizerTest, CleanupKeepsTheTimelineAndInstallingAModelReplacesIt)
{
    // 7 speakers and 0.5 s differ from the model's values on purpose: installing the model must
    // replace these two and keep the threshold of 0.7.
    DiarizerTimelineConfig config(7, 0.5f);
    config.onsetThreshold = 0.7f;
    LSEENDDiarizer diarizer(config);
    platform::testsupport::LoopbackHub hub;
    ModelRegistry::setBaseURL(hub.baseUrl());
    // Has to match the variant and step size passed to initialize, or the hub has nothing to
    // serve. The tiny model behind it has frames of 0.02 s, and the timeline follows the model.
    const std::string path = "optimized/dih3/100ms/ls_eend_dih3_100ms.mlmodelc";
    hub.addFolder("ZerrantInference/ls-eend-coreml", writeTinyLSEEND(folder.path() / "built"), path);
    diarizer.initialize(ModelNames::LSEEND::Variant::dihard3, ModelNames::LSEEND::StepSize::step100ms,
        folder.path() / "cache");
    // The base URL is shared by the whole process, so it is put back before later tests could
    // reach for this test's hub.
    ModelRegistry::setBaseURL(std::nullopt);
    EXPECT_TRUE(diarizer.isAvailable());
    EXPECT_EQ(diarizer.numSpeakers(), 2);
    EXPECT_EQ(diarizer.timeline()->config().numSpeakers, 2);
    EXPECT_FLOAT_EQ(diarizer.timeline()->config().frameDurationSeconds, 0.02f);
    EXPECT_FLOAT_EQ(diarizer.timeline()->config().onsetThreshold, 0.7f);

    diarizer.processComplete(lseendConversation(), std::nullopt, std::nullopt, false, {});
    // Kept to tell later whether the diarizer still uses the same timeline object.
    const auto timeline = diarizer.timeline();
    ASSERT_TRUE(timeline->hasSegments());
    diarizer.cleanup();
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_FALSE(diarizer.numSpeakers());
    EXPECT_TRUE(diarizer.timeline()->hasSegments());
    expectLSEENDNotInitialized([&] { diarizer.process(); }, "process after cleanup");

    diarizer.initialize(model);
    EXPECT_NE(diarizer.timeline(), timeline);
    EXPECT_EQ(diarizer.timeline()->numFrames(), 0);
    // With a model installed and no audio waiting, process returns an empty result where it threw
    // just before.
    EXPECT_FALSE(diarizer.process());
}
