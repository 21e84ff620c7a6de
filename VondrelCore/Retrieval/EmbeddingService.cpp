#include "VondrelCore/Retrieval/EmbeddingService.h"

#include "Platform/Concurrency/CancellationError.h"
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

// What a download fetches: the model files, and the input length a sentence
// embedder was trained on where its repository gives it.
const std::vector<std::string>& downloadedFiles()
{
    static const std::vector<std::string> files{"config.json", "model.safetensors", "tokenizer.json", "sentence_bert_config.json"};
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
        folder = hub->snapshot(repo, "main", downloadedFiles());
    return options_.loader(folder);
}

EmbeddingService::~EmbeddingService()
{
    platform::CancellationToken running;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (loading_)
            running = loading_->token;
    }
    running.cancel();
    loader_.join();
}

void EmbeddingService::loadModel()
{
    {
        std::lock_guard lock(mutex_);
        if (model_)
            return;
    }
    platform::checkCancellation();
    const auto caller = platform::currentCancellationToken();
    // Wakes this caller's wait on its own cancellation. Registered before the
    // lock is taken, since the callback takes it.
    const auto wake = caller.onCancel([this] {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });

    platform::CancellationToken abandoned;
    {
        std::unique_lock lock(mutex_);
        if (model_)
            return;
        // One load at a time: a call that overlaps a running load waits for
        // it and shares its result.
        if (!loading_) {
            loading_ = std::make_shared<Loading>();
            loader_ = platform::Task([this, loading = loading_] { runLoad(loading); }, "embedding-load");
        }
        const auto loading = loading_;
        ++loading->waiters;
        changed_.wait(lock, [&] { return loading->finished || caller.isCancelled(); });
        --loading->waiters;
        if (loading->finished) {
            if (loading->error)
                std::rethrow_exception(loading->error);
            return;
        }
        if (loading->waiters > 0)
            throw platform::CancellationError();
        abandoned = loading->token;
    }
    // The last waiter gone: nobody wants the model any more.
    abandoned.cancel();
    throw platform::CancellationError();
}

void EmbeddingService::runLoad(const std::shared_ptr<Loading>& loading)
{
    for (;;) {
        platform::CancellationToken token;
        {
            std::lock_guard lock(mutex_);
            token = loading->token;
        }
        std::shared_ptr<const TextEmbedder> loaded;
        std::exception_ptr error;
        try {
            const platform::ScopedCancellationToken scope(token);
            loaded = loadFromSource();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        if (error && token.isCancelled() && loading->waiters > 0 && !stopping_) {
            // A caller came after the last one left: it gets a load of its
            // own rather than the abandoned one's cancellation.
            loading->token = platform::CancellationToken();
            continue;
        }
        if (!error)
            model_ = std::move(loaded);
        loading->error = error;
        loading->finished = true;
        loading_ = nullptr;
        changed_.notify_all();
        return;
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
