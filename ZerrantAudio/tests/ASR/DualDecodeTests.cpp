#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"
#include "ZerrantAudio/ASR/Parakeet/DualDecodePass.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zerrant {
namespace dual_decode_tests {
namespace {

namespace fs = std::filesystem;
namespace decoders = testsupport::ParakeetDecoderTinyModels;
namespace frontEnds = testsupport::ParakeetModelSetTinyModels;
using Read = std::pair<int64_t, int64_t>;

constexpr int64_t frame = ChunkProcessor::frameSamples;
// A frame's mean times this is its script row: row 0 (true silence) and
// row 1 (the quiet floor every other frame carries) are blank, row 2 + i
// speaks word i.
constexpr float codeGain = 32;
constexpr int floorCode = 1;
const std::vector<std::string> words{"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen"};
// Words 6 to 8 are spoken less surely than the others.
float wordConfidence(size_t word) { return word >= 6 && word <= 8 ? 0.5f : 0.9f; }
int64_t wordId(size_t word) { return 101 + static_cast<int64_t>(word); }

std::string vocabularyJson()
{
    std::string json = R"({"0": "<unk>")";
    for (size_t i = 0; i < words.size(); ++i)
        json += ", \"" + std::to_string(wordId(i)) + "\": \"▁" + words[i] + "\"";
    return json + "}";
}

std::vector<decoders::ScriptedFrame> script()
{
    std::vector<decoders::ScriptedFrame> rows(2);
    for (size_t i = 0; i < words.size(); ++i)
        rows.push_back({{{wordId(i), 1, wordConfidence(i)}}, 1});
    return rows;
}

// Word `word` spoken at global frame `at`.
struct Spoken {
    int64_t at;
    size_t word;
};

// The floor everywhere, true silence on `silentFrames`, the words at their frames.
std::vector<float> clip(int64_t samples, const std::vector<Spoken>& spoken, const std::vector<int64_t>& silentFrames = {})
{
    std::map<int64_t, int> codes;
    for (const auto f : silentFrames)
        codes[f] = 0;
    for (const auto& s : spoken)
        codes[s.at] = 2 + static_cast<int>(s.word);
    std::vector<float> audio(static_cast<size_t>(samples), static_cast<float>(floorCode) / codeGain);
    for (const auto& [f, code] : codes)
        std::fill(audio.begin() + f * frame, audio.begin() + std::min(samples, (f + 1) * frame), static_cast<float>(code) / codeGain);
    return audio;
}

std::string textOf(const std::vector<Spoken>& spoken)
{
    std::string text;
    for (const auto& s : spoken)
        text += (text.empty() ? "" : " ") + words[s.word];
    return text;
}

// Every word once, in order, at its own frame.
void expectSpoken(const ASRResult& result, const std::vector<Spoken>& spoken)
{
    EXPECT_EQ(result.text, textOf(spoken));
    ASSERT_TRUE(result.tokenTimings);
    ASSERT_EQ(result.tokenTimings->size(), spoken.size());
    for (size_t i = 0; i < spoken.size(); ++i) {
        EXPECT_EQ((*result.tokenTimings)[i].tokenId, wordId(spoken[i].word)) << i;
        EXPECT_NEAR((*result.tokenTimings)[i].startTime, static_cast<double>(spoken[i].at) * 0.08, 1e-9) << i;
    }
}

// In-memory samples that note every read; the windows are the reads longer
// than the boundary search's (at most 2560 samples). A window read from
// `failingFrom` on throws.
class RecordingSource : public AudioSampleSource {
public:
    explicit RecordingSource(std::vector<float> samples, int64_t failingFrom = std::numeric_limits<int64_t>::max())
        : samples_(std::move(samples))
        , failingFrom_(failingFrom)
    {
    }
    int64_t sampleCount() const override { return samples_.sampleCount(); }
    void copySamples(float* destination, int64_t offset, int64_t count) const override
    {
        {
            std::lock_guard lock(mutex_);
            reads_.emplace_back(offset, count);
        }
        if (offset >= failingFrom_ && count > 2 * ChunkProcessor::energyHalfWidth)
            throw std::runtime_error("the recording's disk went away");
        samples_.copySamples(destination, offset, count);
    }
    std::vector<Read> windowReads() const
    {
        std::lock_guard lock(mutex_);
        std::vector<Read> windows;
        for (const auto& read : reads_)
            if (read.second > 2 * ChunkProcessor::energyHalfWidth)
                windows.push_back(read);
        return windows;
    }

private:
    ArrayAudioSampleSource samples_;
    int64_t failingFrom_;
    mutable std::mutex mutex_;
    mutable std::vector<Read> reads_;
};

// A tiny v3 set with the script above; the chunk processor's log lines kept.
class DualDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path parts = root.path() / "parts";
        frontEnds::Repository repository{vocabularyJson()};
        repository.decoder = decoders::writePredictionNetwork(parts, decoderLayers(AsrModelVersion::v3));
        repository.joint = decoders::writeJoint(parts, script(), decoders::Joint::standard,
            encoderHiddenSize(AsrModelVersion::v3), blankId(AsrModelVersion::v3));
        const fs::path folder = root.path() / folderName(AsrModelVersion::v3);
        frontEnds::writeRepository(AsrModelVersion::v3, folder, repository);
        fs::remove_all(folder / std::string(ModelNames::ASR::preprocessorFile));
        frontEnds::writeCodedPreprocessor(folder, codeGain);
        models = AsrModels::load(folder, std::nullopt, AsrModelVersion::v3);
    }

    std::shared_ptr<AsrManager> manager(bool dualDecode = true, bool melContext = false) const
    {
        const auto& d = ASRConfig::defaultConfig();
        return AsrManager::make(ASRConfig(d.sampleRate, d.tdtConfig, d.encoderHiddenSize, d.parallelChunkConcurrency(),
                                    d.streamingEnabled, d.streamingThreshold, melContext, dualDecode),
            *models);
    }

    // The pass over the processor's own plans, with its progress values.
    ASRResult run(AsrManager& manager, const ChunkProcessor& processor, std::vector<double>& progress) const
    {
        const ChunkWorkerPool pool(manager);
        return processor.processWithDualDecodeArbitration(manager, pool, 2, ChunkProcessor::maxModelSamples,
            ChunkProcessor::Clock::now(), [&](double value) { progress.push_back(value); }, std::nullopt);
    }

    std::vector<std::string> probeLines() const
    {
        std::lock_guard lock(logMutex);
        std::vector<std::string> probes;
        for (const auto& line : lines)
            if (line.starts_with("[dual-decode probe]"))
                probes.push_back(line);
        return probes;
    }

    platform::TemporaryFolder root;
    std::optional<AsrModels> models;
    mutable std::mutex logMutex;
    std::vector<std::string> lines;
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
                                     if (record.category != "ChunkProcessor")
                                         return;
                                     std::lock_guard lock(logMutex);
                                     lines.push_back(record.message);
                                 },
        platform::LogLevel::debug};
};

// Every 40 frames from frame 20, a word; none lies on a nominal boundary.
std::vector<Spoken> steadySpeech(int64_t samples)
{
    std::vector<Spoken> spoken;
    for (int64_t at = 20, word = 0; (at + 1) * frame <= samples; at += 40, word = (word + 1) % 6)
        spoken.push_back({at, static_cast<size_t>(word)});
    return spoken;
}

TEST_F(DualDecode, TheProbeCoversUpToThreeChunksAfterChunkZeroAndProgressCountsPlanAsChunks)
{
    const auto transcriber = manager();
    const struct {
        const char* name;
        int64_t samples;
        std::vector<Read> windows;
        std::vector<double> progress;
        // The whole line when known; else its end.
        std::string probeLine;
    } cases[] = {
        {"one chunk: no probe, no tallies", 160000, {{0, 160000}}, {1.0},
            "[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) C=(n=0, conf=-inf) B/A=1.0 C/A=1.0 C-agree=1.0 -> A"},
        {"two chunks: a probe of one", 300000, {{0, 239360}, {207360, 92640}}, {0.5, 1.0}, "B/A=1.0 C/A=1.0 C-agree=1.0 -> A"},
        {"five chunks: a probe of three, then chunk 4", 896000,
            {{0, 239360}, {207360, 239360}, {414720, 239360}, {622080, 239360}, {829440, 66560}}, {0.2, 0.8, 1.0},
            "B/A=1.0 C/A=1.0 C-agree=1.0 -> A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        const auto spoken = steadySpeech(c.samples);
        const RecordingSource source(clip(c.samples, spoken));
        const ChunkProcessor processor(source, c.samples);
        std::vector<double> progress;
        const auto result = run(*transcriber, processor, progress);

        // Where the plans agree, B and C take A's decodes: one read a chunk.
        EXPECT_EQ(source.windowReads(), c.windows);
        EXPECT_EQ(progress, c.progress);
        expectSpoken(result, spoken);
        EXPECT_DOUBLE_EQ(result.duration, static_cast<double>(c.samples) / 16000.0);
        const auto probes = probeLines();
        ASSERT_EQ(probes.size(), 1u);
        EXPECT_TRUE(probes[0].ends_with(c.probeLine)) << probes[0];
        EXPECT_EQ(probes[0].starts_with("[dual-decode probe] A=(n=0,"), c.samples == 160000) << probes[0];
    }
}

// 40 s with a silence on frames 161 and 162: plans A and C start chunk 1 at
// frame 162, plan B there too but with 7 frames of warm-up (speech follows
// at once). B's window then ends 7 frames earlier and misses the three
// unsure words at frames 343 to 347, which chunk 2 decodes anyway: 10 of
// A's 13 probe tokens at a higher mean confidence, so B is taken.
const std::vector<Spoken> warmupSpeech{{40, 0}, {158, 1}, {200, 2}, {250, 3}, {300, 4}, {343, 6}, {345, 7}, {347, 8},
    {400, 9}, {450, 10}, {490, 11}};
const std::vector<int64_t> silenceAtFrame162{161, 162};
constexpr int64_t fortySeconds = 640000;

TEST_F(DualDecode, APlanBWarmupChunkReadsSevenFramesEarlierAndKeepsNothingBeforeItsStart)
{
    const auto transcriber = manager();
    const RecordingSource source(clip(fortySeconds, warmupSpeech, silenceAtFrame162));
    const ChunkProcessor processor(source, fortySeconds);
    const auto plans = DualDecodePass::plans(processor);
    ASSERT_EQ(plans.a.size(), 4u);
    EXPECT_EQ(plans.a[1], (ChunkStartDecision{207360, false}));
    EXPECT_EQ(plans.b[1], (ChunkStartDecision{207360, true}));
    EXPECT_EQ(plans.c[1], (ChunkStartDecision{207360, false}));

    std::vector<double> progress;
    const auto result = run(*transcriber, processor, progress);
    EXPECT_EQ(source.windowReads(),
        (std::vector<Read>{{0, 239360}, {207360, 239360}, {198400, 239360}, {414720, 225280}, {622080, 17920}}));
    EXPECT_EQ(progress, (std::vector<double>{0.25, 1.0}));
    const auto probes = probeLines();
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_TRUE(probes[0].starts_with("[dual-decode probe] A=(n=13, ")) << probes[0];
    EXPECT_NE(probes[0].find(" B=(n=10, "), std::string::npos) << probes[0];
    EXPECT_NE(probes[0].find(" C=(n=13, "), std::string::npos) << probes[0];
    EXPECT_TRUE(probes[0].ends_with("-> B")) << probes[0];
    // Chunk 1 comes from B's window, whose frames count from 155.
    expectSpoken(result, warmupSpeech);

    // The window alone: the word at frame 158 is decoded as warm-up, not kept.
    const DualDecodePass pass(processor, *transcriber, 2, ChunkProcessor::maxModelSamples, std::nullopt);
    std::vector<int64_t> frames;
    for (const auto& token : pass.decode(207360, 8960, 230400))
        frames.push_back(token.timestamp);
    EXPECT_EQ(frames, (std::vector<int64_t>{200, 250, 300}));
}

TEST_F(DualDecode, PlansOfOtherLengthsFallBackOnPlanAAndProgressStaysAShareOfPlanAsChunks)
{
    const auto transcriber = manager();
    const auto spoken = steadySpeech(fortySeconds);
    const RecordingSource source(clip(fortySeconds, spoken));
    const ChunkProcessor processor(source, fortySeconds);
    const DualDecodePass pass(processor, *transcriber, 2, ChunkProcessor::maxModelSamples, std::nullopt);
    auto plans = DualDecodePass::plans(processor);
    ASSERT_EQ(plans.a.size(), 4u);
    // C ends after its moved chunk 1; B's chunk 1 lies under its warm-up
    // length, so its warm-up is as long as its start.
    plans.c = {{0, false}, {245760, false}};
    plans.b[1] = {5120, true};

    const auto sizeOf = [&](int64_t start, int64_t prefix = 0) {
        return static_cast<int64_t>(pass.decode(start, prefix, DualDecodePass::chunkSamples - prefix).size());
    };
    const int64_t a1 = sizeOf(207360);
    const int64_t a2 = sizeOf(414720);
    const int64_t a3 = sizeOf(622080);
    const int64_t b1 = sizeOf(5120, 5120);
    const int64_t c1 = sizeOf(245760);
    ASSERT_NE(a1, c1);
    std::vector<double> progress;
    pass.run(*transcriber, plans, ChunkProcessor::Clock::now(), [&](double value) { progress.push_back(value); });

    const auto probes = probeLines();
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_TRUE(probes[0].starts_with("[dual-decode probe] A=(n=" + std::to_string(a1 + a2 + a3) + ", ")) << probes[0];
    EXPECT_NE(probes[0].find(" B=(n=" + std::to_string(b1 + a2 + a3) + ", "), std::string::npos) << probes[0];
    EXPECT_NE(probes[0].find(" C=(n=" + std::to_string(c1 + a2 + a3) + ", "), std::string::npos) << probes[0];
    const auto reads = source.windowReads();
    // The direct decodes above, then the pass: chunk 0, A, B and C for
    // chunk 1, and A alone for chunks 2 and 3.
    ASSERT_GE(reads.size(), 6u);
    EXPECT_EQ(std::vector<Read>(reads.end() - 6, reads.end()),
        (std::vector<Read>{{0, 239360}, {207360, 239360}, {0, 239360}, {245760, 239360}, {414720, 225280}, {622080, 17920}}));
    EXPECT_EQ(progress, (std::vector<double>{0.25, 1.0}));

    // A chosen plan longer than A still reports shares of A's four chunks.
    lines.clear();
    const RecordingSource warmup(clip(fortySeconds, warmupSpeech, silenceAtFrame162));
    const ChunkProcessor warmupProcessor(warmup, fortySeconds);
    auto longerB = DualDecodePass::plans(warmupProcessor);
    longerB.b.push_back({630000, false});
    progress.clear();
    const auto result = DualDecodePass(warmupProcessor, *transcriber, 2, ChunkProcessor::maxModelSamples, std::nullopt)
                            .run(*transcriber, longerB, ChunkProcessor::Clock::now(), [&](double value) { progress.push_back(value); });
    ASSERT_EQ(probeLines().size(), 1u);
    EXPECT_TRUE(probeLines()[0].ends_with("-> B"));
    EXPECT_EQ(warmup.windowReads().back(), (Read{630000, 10000}));
    EXPECT_EQ(progress, (std::vector<double>{0.25, 1.0, 1.0}));
    expectSpoken(result, warmupSpeech);
}

TEST_F(DualDecode, CancellationAndReadErrorsEndThePassWhereTheyArise)
{
    const auto transcriber = manager();
    const ChunkWorkerPool pool(*transcriber);
    const auto audio = clip(fortySeconds, steadySpeech(fortySeconds));
    const auto pass = [&](const ChunkProcessor& processor, const ChunkProcessor::ProgressHandler& progress) {
        return processor.processWithDualDecodeArbitration(*transcriber, pool, 2, ChunkProcessor::maxModelSamples,
            ChunkProcessor::Clock::now(), progress, std::nullopt);
    };

    // Cancelled once chunk 0 is in: no probe decode, no probe line.
    {
        const RecordingSource source(audio);
        platform::CancellationToken token;
        const platform::ScopedCancellationToken scope(token);
        EXPECT_THROW(pass(ChunkProcessor(source, fortySeconds), [&](double) { token.cancel(); }), platform::CancellationError);
        EXPECT_EQ(source.windowReads(), (std::vector<Read>{{0, 239360}}));
        EXPECT_TRUE(probeLines().empty());
    }
    // A read failing in the probe's second chunk ends the pass with its error.
    {
        const RecordingSource source(audio, 414720);
        std::vector<double> progress;
        try {
            pass(ChunkProcessor(source, fortySeconds), [&](double value) { progress.push_back(value); });
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the recording's disk went away");
        }
        EXPECT_EQ(source.windowReads(), (std::vector<Read>{{0, 239360}, {207360, 239360}, {414720, 225280}}));
        EXPECT_EQ(progress, std::vector<double>{0.25});
        EXPECT_TRUE(probeLines().empty());
    }
}

TEST_F(DualDecode, TheTranscriberTakesTheDualDecodePathOnlyWithItOnAndMelContextOff)
{
    const auto spoken = steadySpeech(fortySeconds);
    const auto audio = clip(fortySeconds, spoken);
    const fs::path file = root.path() / "forty.wav";
    platform::writeAudioFile(file, platform::AudioBuffer::mono(16000, audio), {"pcm_s16le", 0, "wav"});
    const struct {
        const char* name;
        bool dualDecode;
        bool melContext;
        size_t probes;
    } cases[] = {
        {"dual decode with mel context off", true, false, 1},
        {"dual decode with mel context on", true, true, 0},
        {"no dual decode", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto transcriber = manager(c.dualDecode, c.melContext);
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "from a file" : "in memory");
            lines.clear();
            TdtDecoderState state(2);
            const auto result = fromFile ? transcriber->transcribe(file, state) : transcriber->transcribe(audio, state);
            expectSpoken(result, spoken);
            EXPECT_EQ(probeLines().size(), c.probes);
        }
    }
}

} // namespace
} // namespace dual_decode_tests
} // namespace zerrant
