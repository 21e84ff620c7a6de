#include "VondrelCore/Retrieval/BertTextEmbedder.h"

#include <stdexcept>

namespace vondrel {

std::shared_ptr<const TextEmbedder> loadBertTextEmbedder(const std::filesystem::path& folder)
{
    throw std::runtime_error("The BERT runner cannot load " + folder.string() + " yet.");
}

} // namespace vondrel
