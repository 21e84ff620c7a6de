#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarlek::testsupport {

// The tiny random-weight Whisper that Testing/make_whisper_checkpoint.py
// writes at build time: width 64, 4 heads, 2 encoder and 2 decoder layers,
// 80 mel bins, the public vocabulary of 51865, alignment heads (0, 1),
// (1, 2), (1, 3).
struct WhisperCheckpointFiles {
    // config.json, model.safetensors, generation_config.json and
    // preprocessor_config.json as the public repositories lay them out, and
    // the test tokenizer's tokenizer.json beside them, copied into `folder`
    // (float16 weights when asked). Returns `folder`.
    static std::filesystem::path writeCheckpoint(const std::filesystem::path& folder, bool float16 = false);
    // A checkpoint of the same sizes whose weights are built, not drawn:
    // greedy decoding gives speakingSentence() for every window with sound
    // and nothing for a silent one. Its tokenizer.json is the test
    // tokenizer with the sentence's words. Returns `folder`.
    static std::filesystem::path writeSpeakingCheckpoint(const std::filesystem::path& folder);
    static std::string speakingSentence();
    // The same weights as MelSpectrogram, AudioEncoder and TextDecoder
    // TorchScript model folders.
    static std::filesystem::path torchScriptFolder();

    // 30 s of samples of "tone" (12 s of 440 Hz, then silence) or "noise".
    static std::vector<float> audio(const std::string& signal);
    // numpy's log-mel features of that signal: bins × 3000, row by row.
    static std::vector<float> referenceMel(const std::string& signal, int64_t bins);
};

} // namespace quarlek::testsupport
