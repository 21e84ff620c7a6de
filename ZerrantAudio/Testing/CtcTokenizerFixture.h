#pragma once

#include "Platform/Values/JsonFwd.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant::testsupport {

// A small BPE tokenizer for the CTC model folders of tests. Its merges spell
// "velora", "velo", "ra" and "rocks" (each after the word-start mark "▁"), so
// "velo ra rocks" encodes to ▁velo, ▁ra, ▁rocks and "VeloRA" to ▁velora.
// Ids are positions in tokens(): id 0 is "<unk>" (also an added token), id 1
// "▁", then the single letters, then each merge's result in merge order.
// A CTC head over these tokens has tokens().size() classes plus the blank.
namespace CtcTokenizerFixture {

const std::vector<std::string>& tokens();
// The id of a token of tokens(); throws std::out_of_range for any other.
int64_t tokenId(std::string_view token);

// tokenizer.json: a "BPE" model with the vocabulary and merges above.
platform::Json tokenizerJson();
// Writes folder/"tokenizer.json"; returns its path.
std::filesystem::path writeTokenizer(const std::filesystem::path& folder);
// Writes folder/"vocab.json", the same tokens keyed by decimal id, as a CTC
// model folder holds them; returns its path.
std::filesystem::path writeVocabulary(const std::filesystem::path& folder);

} // namespace CtcTokenizerFixture

} // namespace zerrant::testsupport
