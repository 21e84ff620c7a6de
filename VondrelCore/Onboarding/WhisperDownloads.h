#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vondrel {

// What the recogniser downloads for each public Whisper checkpoint: the files
// of its repository, as the README's table of speech recognition models
// gives them (a test holds the two to each other). Screens that name a
// download size read it here.
namespace WhisperDownloads {

struct Entry {
    std::string_view repository;
    // "150 MB", "1.6 GB": rounded as the README rounds it.
    std::string_view size;
    // The repository's weights are half-precision.
    bool float16 = false;
};

// In the README's order.
std::span<const Entry> table();

// The size of the checkpoint a model name downloads ("1.6 GB" for any build
// of large-v3-turbo); nothing for a name whose checkpoint the table lacks.
std::optional<std::string_view> downloadSize(std::string_view modelName);

// Where a model name's checkpoint comes from and where its files go, for a
// user who places them by hand: "Its files come from openai/whisper-tiny.en
// on the Hugging Face Hub and go in
// ~/.cache/Vondrel/huggingface/models/openai/whisper-tiny.en." (the home
// folder written "~"); nothing for a name of no public checkpoint.
std::optional<std::string> placement(std::string_view modelName);

} // namespace WhisperDownloads

} // namespace vondrel
