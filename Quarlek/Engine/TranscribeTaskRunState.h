#pragma once

#include "Quarlek/Engine/TranscribeTask.h"

#include <chrono>

namespace quarlek {

// What one run carries from window to window.
struct TranscribeTask::RunState {
    // The options as the caller gave them, and as the run uses them.
    std::optional<DecodingOptions> givenOptions;
    DecodingOptions options;
    // One set for the whole run, reset between windows.
    std::optional<DecodingInputs> decoderInputs;
    std::optional<std::string> detectedLanguage;
    std::vector<TranscriptionSegment> allSegments;
    std::vector<int64_t> allTokens;

    int64_t clipStart = 0;
    int64_t clipEnd = 0;
    int64_t progressAtClipStart = 0;
    int64_t windowPadding = 0;
    int64_t windowLength = 0;
    // The current window's start and its real (unpadded) length.
    int64_t seek = 0;
    int64_t segmentSize = 0;
};

inline constexpr int64_t kTaskSampleRate = 16000;

using TaskClock = std::chrono::steady_clock;
inline double secondsSince(TaskClock::time_point start)
{
    return std::chrono::duration<double>(TaskClock::now() - start).count();
}

// ["<|startoftranscript|>", "<|en|>", ...]: the prompt as the log lines show it.
std::string promptTokenTexts(const std::vector<int64_t>& prompt, const WhisperTokenizer& tokenizer);

} // namespace quarlek
