#pragma once

#include "Quarlek/Testing/DecoderTestModel.h"

#include "Quarlek/Encoding/AudioEncoder.h"
#include "Quarlek/Encoding/FeatureExtractor.h"
#include "Quarlek/Engine/TranscribeTask.h"
#include "Quarlek/Segmenting/SegmentSeeker.h"
#include "Quarlek/TextDecoder/TextDecoder.h"
#include "Quarlek/Tokenizer/WhisperTokenizerWrapper.h"

#include "Platform/Files/TemporaryFolder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quarlek::testsupport {

// The stages of a transcription over tiny models with 2-second windows
// (32000 samples, 50 encoder frames). The decoder speaks a scripted window
// after its prompt: "<|0.00|> Hello world<|0.80|><|1.00|> Hello<|1.50|>",
// so each window yields the segments 0.0-0.8 and 1.0-1.5 s and moves the
// seek on by 1.5 s.
struct TinyTranscription {
    static constexpr int64_t windowSamples = 32000;

    platform::TemporaryFolder folder;
    std::shared_ptr<const WhisperTokenizerWrapper> tokenizer;
    std::shared_ptr<FeatureExtractor> mel = std::make_shared<FeatureExtractor>();
    std::shared_ptr<AudioEncoder> encoder = std::make_shared<AudioEncoder>();
    std::shared_ptr<TextDecoder> decoder = std::make_shared<TextDecoder>();
    std::shared_ptr<SegmentSeeker> seeker = std::make_shared<SegmentSeeker>();

    // `promptTokens`: the previous text the options will put before the
    // start of transcript, which moves the scripted window that far on.
    explicit TinyTranscription(const std::vector<int64_t>& promptTokens = {});

    // The tokens of a window's scripted text: the first timestamp, the text
    // and timestamps, and the end of text.
    std::vector<int64_t> windowTokens() const;
    int64_t timeToken(double seconds) const;

    // Options that decode the scripted windows as they are: English, no
    // quality checks.
    static DecodingOptions plainOptions();

    // A task over these stages (the default audio processor).
    std::shared_ptr<TranscribeTask> makeTask(std::shared_ptr<Progress> progress = nullptr) const;
};

// Speech-like audio: a 440 Hz tone of the given amplitude on a constant offset.
std::vector<float> toneSamples(int64_t count, float amplitude = 0.5f, float offset = 0.0f);

} // namespace quarlek::testsupport
