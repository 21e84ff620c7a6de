#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace vondrel {

// A loaded sentence-embedding model: one text to one vector whose length
// depends only on the model. Longer input is cut to `maxTokens` tokens.
// Encoding changes no state; call it from several threads at once.
class TextEmbedder {
public:
    virtual ~TextEmbedder() = default;

    virtual std::vector<float> encode(std::string_view text, int maxTokens) const = 0;
};

// Loads the model of a local folder (config.json, model.safetensors,
// tokenizer.json); throws what the runner throws.
using TextEmbedderLoader = std::function<std::shared_ptr<const TextEmbedder>(const std::filesystem::path& folder)>;

} // namespace vondrel
