/*
 * Runs the voice activity manager end to end against a tiny generated model whose answers can be
 * computed by hand. The model turns loudness into a probability, counts its calls in the hidden
 * state and reports the mean of its context in the cell state, so the tests can see what the
 * manager passed in. Helpers build audio for a wanted list of probabilities, 4096 samples apiece.
 * From there the tests follow the state between chunks, the lookup of outputs, segmentation,
 * streaming and the conversion of files and buffers.
 */
#include "ZerrantAudio/VAD/VadManager.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zerrant;
using platform::FeatureDescription;
using platform::MultiArrayDataType;

namespace {

// Probability: a steep function of the RMS of samples 64…4159 (0.5 at an RMS
// of 0.05); hidden[0] counts calls; cell[0] is the mean of the context.
const char* vadSource = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio_input"]
    chunk = audio[:, 64:]
    rms = torch.sqrt(torch.mean(chunk * chunk))
    p = torch.sigmoid((rms - 0.05) * 200.0)
    hidden = inputs["hidden_state"]
    cell = inputs["cell_state"]
    newHidden = torch.cat([hidden[:, :1] + 1.0, hidden[:, 1:]], 1)
    newCell = torch.cat([torch.mean(audio[:, :64]).reshape(1, 1), cell[:, 1:]], 1)
    return {"%PROB%": p.reshape(1, 1), "%HIDDEN%": newHidden, "%CELL%": newCell[:, :%CELLS%]}
)";

// The output names and the cell width are parameters so that a test can build a model that differs
// in one respect. The names go into both the source and the description, which have to agree. The
// input of 4160 samples is 64 of context followed by a chunk of 4096.
platform::CompiledModel tinyVad(const std::filesystem::path& folder, std::string probability = "vad_output",
    std::string hidden = "new_hidden_state", std::string cell = "new_cell_state", int cells = 128)
{
    std::string source = vadSource;
    // Replaces the first occurrence only, which suffices because each placeholder stands once in
    // the source. A key that is absent makes std::string::replace throw std::out_of_range.
    auto replace = [&](const std::string& key, const std::string& value) { source.replace(source.find(key), key.size(), value); };
    replace("%PROB%", probability);
    replace("%HIDDEN%", hidden);
    replace("%CELL%", cell);
    replace("%CELLS%", std::to_string(cells));
    platform::testsupport::TinyModel model;
    model.source = source;
    model.description.inputs = {FeatureDescription::multiArray("audio_input", MultiArrayDataType::float32, {1, 4160}),
        FeatureDescription::multiArray("hidden_state", MultiArrayDataType::float32, {1, 128}),
        FeatureDescription::multiArray("cell_state", MultiArrayDataType::float32, {1, 128})};
    model.description.outputs = {FeatureDescription::multiArray(probability, MultiArrayDataType::float32, {1, 1}),
        FeatureDescription::multiArray(hidden, MultiArrayDataType::float32, {1, 128}),
        FeatureDescription::multiArray(cell, MultiArrayDataType::float32, {1, cells})};
    return platform::CompiledModel::load(model.write(folder / "silero-vad-unified-256ms-v6.0.0.mlmodelc"));
}

// A constant level whose probability under the tiny model is p.
float levelFor(float p) { return 0.05f + std::log(p / (1 - p)) / 200.0f; }

// A constant signal has an RMS equal to its level, so the model gives back the wanted probability.
// For 0.99 the level is 0.05 + ln(99) / 200, about 0.073, and for 0.01 about 0.027. Values of
// exactly 0 or 1 have no finite level.
std::vector<float> chunksOf(const std::vector<float>& probabilities)
{
    std::vector<float> samples;
    for (float p : probabilities)
        samples.insert(samples.end(), 4096, levelFor(p));
    return samples;
}

} // namespace

TEST(VadManager, ThreadsTheStateAndTheContextFromChunkToChunk)
{
    platform::testsupport::TemporaryFolder folder;
    auto model = tinyVad(folder.path());
    std::vector<std::string> messages;
    // The sink has to be in place before the manager is built, since the expected message comes
    // from its construction. It is declared after the list it writes to and is therefore destroyed
    // first.
    platform::ScopedLogSink scope([&](const platform::LogRecord& r) {
        if (r.category == "VadManager")
            messages.push_back(r.message);
    },
        platform::LogLevel::debug);
    VadManager manager(VadConfig{}, std::move(model));
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(messages, std::vector<std::string>{"VAD initialized with provided model"});

    // 10000 samples: chunks of 4096, 4096 and 1808 (extended with its last sample).
    std::vector<float> samples(10000);
    // A rising ramp gives each sample its own value, so a context taken from the wrong position
    // would show.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i) / 10000;
    const auto results = manager.processAudioSamples(samples);
    ASSERT_EQ(results.size(), 3u);
    // The call counter reads 1, 2, 3 only if each chunk receives the hidden state the previous one
    // returned.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(results[i].outputState.hiddenState[0], static_cast<float>(i + 1)) << i;
    // Chunk 1 saw the last 64 samples of chunk 0 as its context.
    float mean = 0;
    for (size_t i = 4032; i < 4096; ++i)
        mean += samples[i] / 64;
    EXPECT_NEAR(results[1].outputState.cellState[0], mean, 1e-5);
    EXPECT_EQ(results[0].outputState.context, std::vector<float>(samples.begin() + 4032, samples.begin() + 4096));
    EXPECT_EQ(results[2].outputState.context, std::vector<float>(64, samples.back()));

    // A 5000-sample chunk is judged on its first 4096; a 100-sample one repeats its last.
    const auto longChunk = manager.processChunk(std::span(samples).first(5000));
    EXPECT_EQ(longChunk.outputState.context, std::vector<float>(samples.begin() + 4032, samples.begin() + 4096));
    // The state travels with the caller, not inside the manager: the long chunk started afresh
    // after the three chunks above, and passing its state on makes this the second call.
    const auto shortChunk = manager.processChunk(std::span(samples).first(100), longChunk.outputState);
    EXPECT_EQ(shortChunk.outputState.context, std::vector<float>(64, samples[99]));
    EXPECT_EQ(shortChunk.outputState.hiddenState[0], 2.0f);

    EXPECT_TRUE(manager.processAudioSamples({}).empty());

    // A probability equal to the threshold is voice.
    const auto probe = manager.processChunk(std::vector<float>(4096, levelFor(0.85f)));
    VadManager exact(VadConfig{probe.probability}, tinyVad(folder.path() / "again"));
    EXPECT_TRUE(exact.processChunk(std::vector<float>(4096, levelFor(0.85f))).isVoiceActive);
}

TEST(VadManager, OutputsAreFoundByNameAndShortOnesRefused)
{
    platform::testsupport::TemporaryFolder folder;
    // The names differ in case and carry extra text before or after, yet each output is still
    // found.
    VadManager renamed(VadConfig{}, tinyVad(folder.path() / "a", "model/VAD_OUTPUT", "x_new_hidden_state_0", "New_Cell_State"));
    EXPECT_GT(renamed.processChunk(std::vector<float>(4096, 0.5f)).probability, 0.99f);

    // Capturing starts before the failing models are built and ends after both have run, so the
    // log line is caught wherever in between it is written.
    testing::internal::CaptureStderr();
    VadManager missing(VadConfig{}, tinyVad(folder.path() / "b", "speech"));
    try {
        missing.processChunk(std::vector<float>(4096, 0.5f));
        ADD_FAILURE() << "a model without the VAD output";
    } catch (const VadError& error) {
        EXPECT_EQ(error.kind(), VadErrorKind::modelProcessingFailed);
        EXPECT_STREQ(error.what(), "Model processing failed: Model processing failed: No VAD output");
    }
    // The cell output holds 64 values where the state needs 128, which is refused rather than
    // padded.
    VadManager shortCell(VadConfig{}, tinyVad(folder.path() / "c", "vad_output", "new_hidden_state", "new_cell_state", 64));
    EXPECT_THROW(shortCell.processChunk(std::vector<float>(4096, 0.5f)), VadError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[ERROR] [ZerrantAudio.VadManager] No vad output found\n"), std::string::npos) << err;
}

TEST(VadManager, SegmentsAndStreamsGeneratedSpeech)
{
    platform::testsupport::TemporaryFolder folder;
    VadManager manager(VadConfig{}, tinyVad(folder.path()));
    const auto samples = chunksOf({0.99f, 0.01f, 0.01f, 0.01f, 0.01f, 0.99f});
    const auto segments = manager.segmentSpeech(samples, VadSegmentationConfig{});
    ASSERT_EQ(segments.size(), 2u);
    // Speech ends where the quiet starts plus 1600 samples of padding, 4096 + 1600 = 5696, and the
    // next segment begins 1600 early, 5 × 4096 - 1600 = 18880. Padding is cut off at both ends of
    // the audio, hence 0 and 24576.
    EXPECT_EQ(segments[0], (VadSegment{0.0, 5696.0 / 16000}));
    EXPECT_EQ(segments[1], (VadSegment{18880.0 / 16000, 24576.0 / 16000}));
    const auto pieces = manager.segmentSpeechAudio(samples, VadSegmentationConfig{});
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 5696u);
    EXPECT_EQ(pieces[1].size(), 24576u - 18880u);

    auto state = makeStreamState();
    std::vector<VadStreamEvent> events;
    // The 0.75 is too low to count as renewed speech, so the quiet keeps running from the second
    // chunk and the end falls at 5696.
    for (float p : {0.99f, 0.01f, 0.75f, 0.01f, 0.01f}) {
        const auto result = manager.processStreamingChunk(chunksOf({p}), state, VadSegmentationConfig{}, true, 1);
        if (result.event)
            events.push_back(*result.event);
        state = result.state;
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (VadStreamEvent{VadStreamEvent::Kind::speechStart, 0, 0.0}));
    EXPECT_EQ(events[1], (VadStreamEvent{VadStreamEvent::Kind::speechEnd, 5696, 0.4}));
    EXPECT_EQ(state.modelState.hiddenState[0], 5.0f); // the model's state went along
}

TEST(VadManager, FilesAndBuffersAreConvertedFirst)
{
    platform::testsupport::TemporaryFolder folder;
    VadManager manager(VadConfig{}, tinyVad(folder.path()));
    // Loud, silent, loud at 48 kHz stereo: three chunks at 16 kHz.
    std::vector<float> samples;
    // At 48 kHz each part has 12288 frames, which become 4096 at 16 kHz, one full chunk. Equal
    // channels keep their level when averaged to mono.
    for (int part = 0; part < 3; ++part)
        samples.insert(samples.end(), 3 * 4096, part == 1 ? 0.0f : 0.2f);
    const auto buffer = platform::AudioBuffer::fromChannels(48000, {samples, samples});
    platform::writeAudioFile(folder.path() / "three.wav", buffer, {"pcm_f32le", 0, ""});
    for (const auto& results : {manager.processAudioFile(folder.path() / "three.wav"), manager.processAudioBuffer(buffer)}) {
        ASSERT_EQ(results.size(), 3u);
        EXPECT_TRUE(results[0].isVoiceActive);
        EXPECT_FALSE(results[1].isVoiceActive);
        EXPECT_TRUE(results[2].isVoiceActive);
    }
}
