#include "VondrelCore/Retrieval/EmbeddingService.h"

#include "Platform/Concurrency/CancellationToken.h"

#include "VondrelCore/Retrieval/BertTextEmbedder.h"

#include <algorithm>

namespace vondrel {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string>& modelFiles()
{
    static const std::vector<std::string> files{"config.json", "model.safetensors", "tokenizer.json"};
    return files;
}

// Each snapshot file appears complete, so all of them there is a whole copy.
bool holdsEveryModelFile(const fs::path& folder)
{
    std::error_code ec;
    return std::all_of(modelFiles().begin(), modelFiles().end(),
        [&](const std::string& name) { return fs::is_regular_file(folder / name, ec); });
}

} // namespace

EmbeddingService::EmbeddingService(std::string modelSource, Options options)
    : modelSource_(std::move(modelSource))
    , options_(std::move(options))
{
    if (!options_.loader)
        options_.loader = &loadBertTextEmbedder;
}

std::shared_ptr<EmbeddingService> EmbeddingService::fromModelURL(const fs::path& folder, Options options)
{
    return std::make_shared<EmbeddingService>(folder.string(), std::move(options));
}

bool EmbeddingService::isLoaded() const
{
    std::lock_guard lock(mutex_);
    return model_ != nullptr;
}

std::shared_ptr<const TextEmbedder> EmbeddingService::loadFromSource() const
{
    std::error_code ec;
    if (fs::exists(fs::path(modelSource_), ec))
        return options_.loader(modelSource_);
    const auto hub = options_.hub ? options_.hub : std::make_shared<const platform::HubClient>();
    const platform::HubRepo repo{modelSource_};
    fs::path folder = hub->localRepoLocation(repo);
    if (!holdsEveryModelFile(folder))
        folder = hub->snapshot(repo, "main", modelFiles());
    return options_.loader(folder);
}

void EmbeddingService::loadModel()
{
    std::unique_lock lock(mutex_);
    if (model_)
        return;
    // One load at a time: a call that overlaps a running load waits for it
    // and shares its result.
    if (loading_.valid()) {
        auto pending = loading_;
        lock.unlock();
        pending.get();
        return;
    }
    std::promise<std::shared_ptr<const TextEmbedder>> promise;
    loading_ = promise.get_future().share();
    lock.unlock();
    try {
        auto loaded = loadFromSource();
        lock.lock();
        model_ = loaded;
        loading_ = {};
        lock.unlock();
        promise.set_value(std::move(loaded));
    } catch (...) {
        lock.lock();
        loading_ = {};
        lock.unlock();
        promise.set_exception(std::current_exception());
        throw;
    }
}

std::shared_ptr<const TextEmbedder> EmbeddingService::model() const
{
    std::lock_guard lock(mutex_);
    if (!model_)
        throw EmbeddingError::modelNotLoaded();
    return model_;
}

std::vector<float> EmbeddingService::embed(std::string_view text) const
{
    return model()->encode(text, maxInputTokens);
}

std::vector<std::vector<float>> EmbeddingService::embedBatch(const std::vector<std::string>& texts) const
{
    const auto loaded = model();
    std::vector<std::vector<float>> vectors;
    vectors.reserve(texts.size());
    for (const auto& text : texts) {
        // A recording deleted while it is being indexed stops here.
        platform::checkCancellation();
        vectors.push_back(loaded->encode(text, maxInputTokens));
    }
    return vectors;
}

} // namespace vondrel
