/*
 * Adapts the platform's BERT model to the TextEmbedder interface, so EmbeddingService, which takes
 * loadBertTextEmbedder as its default loader, never handles the model type itself.
 */
#include "VondrelCore/Retrieval/BertTextEmbedder.h"

#include "Platform/ML/Embedding/BertEmbeddingModel.h"

namespace vondrel {
namespace {

class BertTextEmbedder final : public TextEmbedder {
public:
    explicit BertTextEmbedder(std::shared_ptr<const platform::BertEmbeddingModel> model)
        : model_(std::move(model))
    {
    }

    std::vector<float> encode(std::string_view text, int maxTokens) const override
    {
        return model_->encode(text, maxTokens);
    }

private:
    std::shared_ptr<const platform::BertEmbeddingModel> model_;
};

} // namespace

std::shared_ptr<const TextEmbedder> loadBertTextEmbedder(const std::filesystem::path& folder)
{
    // The model loads before the embedder is built, so a load that throws passes straight to the
    // caller.
    return std::make_shared<BertTextEmbedder>(platform::BertEmbeddingModel::load(folder));
}

} // namespace vondrel
