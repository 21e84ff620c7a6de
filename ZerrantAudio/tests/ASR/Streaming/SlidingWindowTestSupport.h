#pragma once

// A tiny v3 set whose joint emits one scripted word per audio level, the
// audio that spells those words at known frames, and a recogniser fixture
// that keeps log lines and scripts or records model passes.
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zerrant::slidingtest {

namespace decoders = testsupport::ParakeetDecoderTinyModels;
namespace frontEnds = testsupport::ParakeetModelSetTinyModels;

inline constexpr int64_t rate = 16000;
inline constexpr int64_t frame = 1280;

// Word i is token 100 + i and is spoken at level 52 + 8i; the levels half
// way up to each (what a frame straddling a word's edge averages to) are
// blank rows. Level 16 is heard as the two tokens "velo" "ra".
inline const std::vector<std::string>& words()
{
    static const std::vector<std::string> all{"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
        "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa", "quebec", "romeo", "sierra", "tango",
        "uniform", "victor", "whiskey"};
    return all;
}
inline constexpr int velo = 200;
inline constexpr int ra = 201;
inline constexpr int veloraLevel = 16;
inline int wordToken(size_t i) { return 100 + static_cast<int>(i); }
inline int wordLevel(size_t i) { return 52 + 8 * static_cast<int>(i); }

inline std::string vocabularyJson()
{
    std::string json = R"({"0": "<unk>", "200": "▁velo", "201": "▁ra")";
    for (size_t i = 0; i < words().size(); ++i)
        json += ", \"" + std::to_string(wordToken(i)) + "\": \"▁" + words()[i] + "\"";
    return json + "}";
}

// Words whose probability is not 0.9 get the given one.
inline std::vector<decoders::ScriptedFrame> script(const std::map<size_t, float>& probabilities)
{
    std::vector<decoders::ScriptedFrame> rows(static_cast<size_t>(wordLevel(words().size() - 1) + 1));
    for (size_t i = 0; i < words().size(); ++i) {
        const auto found = probabilities.find(i);
        rows[static_cast<size_t>(wordLevel(i))].tokens = {{wordToken(i), 1, found == probabilities.end() ? 0.9f : found->second}};
    }
    rows[veloraLevel].tokens = {{velo, 1, 0.9f}, {ra, 1, 0.9f}};
    return rows;
}

// The set in `folder`; its preprocessor's audio_signal declares `audioSignal`.
inline AsrModels writeTinySet(const std::filesystem::path& folder, const std::map<size_t, float>& probabilities,
    const platform::MultiArrayConstraint& audioSignal)
{
    const auto parts = folder / "parts";
    frontEnds::Repository repository{vocabularyJson()};
    repository.decoder = decoders::writePredictionNetwork(parts, 2);
    repository.joint = decoders::writeJoint(parts, script(probabilities));
    const auto set = folder / folderName(AsrModelVersion::v3);
    frontEnds::writeRepository(AsrModelVersion::v3, set, repository);
    std::filesystem::remove_all(set / std::string(ModelNames::ASR::preprocessorFile));
    frontEnds::writePreprocessor(set, audioSignal);
    return AsrModels::load(set, std::nullopt, AsrModelVersion::v3);
}

// The set in `folder`; its preprocessor takes up to `maxSamples` when given.
inline AsrModels writeTinySet(const std::filesystem::path& folder, const std::map<size_t, float>& probabilities = {},
    std::optional<int64_t> maxSamples = 432000)
{
    return writeTinySet(folder, probabilities, frontEnds::audioSignalUpTo(maxSamples));
}

// Level runs of three frames: (first frame, level).
using Spoken = std::vector<std::pair<int64_t, int>>;

inline std::vector<float> spokenAudio(const Spoken& spoken, int64_t samples)
{
    std::vector<float> audio(static_cast<size_t>(samples), 0.0f);
    for (const auto& [first, level] : spoken)
        for (int64_t i = first * frame; i < std::min(samples, (first + 3) * frame); ++i)
            audio[static_cast<size_t>(i)] = static_cast<float>(level);
    return audio;
}

// Buffers of `frames` frames: 16 kHz mono as given, or 48 kHz stereo (each
// sample three times, in both channels).
inline std::vector<platform::AudioBuffer> captureBuffers(const std::vector<float>& audio, bool at48k, int64_t frames = 4096)
{
    std::vector<float> signal;
    if (at48k) {
        signal.reserve(audio.size() * 3);
        for (float value : audio)
            signal.insert(signal.end(), 3, value);
    } else {
        signal = audio;
    }
    std::vector<platform::AudioBuffer> buffers;
    for (size_t at = 0; at < signal.size(); at += static_cast<size_t>(frames)) {
        const size_t end = std::min(signal.size(), at + static_cast<size_t>(frames));
        std::vector<float> piece(signal.begin() + static_cast<std::ptrdiff_t>(at), signal.begin() + static_cast<std::ptrdiff_t>(end));
        buffers.push_back(at48k ? platform::AudioBuffer::fromChannels(48000, {piece, piece})
                                : platform::AudioBuffer::mono(16000, std::move(piece)));
    }
    return buffers;
}

// What one model pass was given.
struct PassCall {
    int64_t size = 0;
    int64_t actualLength = 0;
    bool isLastChunk = false;
    float first = 0;
    float lastReal = 0;
};

// Log lines (category: message) kept while the fixture lives.
class KeptLines {
public:
    size_t count(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    std::vector<std::string> matching(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::ScopedLogSink sink_{[this](const platform::LogRecord& record) {
                                      std::lock_guard lock(mutex_);
                                      lines_.push_back(std::string(platform::rawValue(record.level)) + " "
                                          + record.category + ": " + record.message);
                                  },
        platform::LogLevel::debug};
};

// Every update of a stream, read to its end.
inline std::vector<SlidingWindowTranscriptionUpdate> drained(platform::ChannelReceiver<SlidingWindowTranscriptionUpdate>& updates)
{
    std::vector<SlidingWindowTranscriptionUpdate> all;
    while (auto update = updates.tryReceive())
        all.push_back(std::move(*update));
    return all;
}

} // namespace zerrant::slidingtest
