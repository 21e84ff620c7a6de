#pragma once

#include "VondrelCore/Retrieval/TextEmbedder.h"

namespace vondrel {

// The program's runner: the BERT sentence-embedding model of Platform/ML.
std::shared_ptr<const TextEmbedder> loadBertTextEmbedder(const std::filesystem::path& folder);

} // namespace vondrel
