#pragma once

// The generated inputs of the processing benchmark: the words its scripted
// recogniser speaks, the tokenizer and embedding model that know them, and
// a meeting of synthetic voices.

#include <cstdint>
#include <filesystem>
#include <string>

namespace vondrel::bench {

// The word tokens the scripted decoder picks from (make_pipeline_models.py's
// WORD_COUNT): two-syllable words, each one token after the syllable and
// " syllable" merges; the embedding model knows them too.
inline constexpr int kWordCount = 1024;

// The recogniser's special-token layout with the words as ids 396 onwards,
// after the bytes and syllables (make_pipeline_models.py's FIRST_WORD).
std::string recogniserTokenizerJson();

// The retrieval index's model size with random weights, knowing the words
// and what the chunker writes around them; returns the model's folder.
std::filesystem::path writeEmbeddingModel(const std::filesystem::path& folder);

// Voices with their own pitch and timbre taking turns, in a 48 kHz mono
// float WAV of `minutes`.
void writeMeeting(const std::filesystem::path& file, double minutes, int voices);

} // namespace vondrel::bench
