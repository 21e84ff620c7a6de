#pragma once

#include "VondrelCore/Retrieval/EmbeddingError.h"
#include "VondrelCore/Retrieval/TextEmbedder.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Hub/HubClient.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// The sentence-embedding service of the retrieval index. Made for a local
// model folder or a Hub model id; nothing is read at creation. loadModel()
// loads once (overlapping calls share one load) and keeps the model; embed
// and embedBatch fail with EmbeddingError::modelNotLoaded before that.
//
// The load runs on a thread of its own, so a caller's cancellation ends only
// that caller's wait: the load goes on while another caller waits for it,
// and stops only when every waiter has gone.
//
// Every operation blocks (the load may download the model): call them from
// background work, never the GUI thread. Thread-safe.
class EmbeddingService {
public:
    // Each text is cut to this many tokens, [CLS] and [SEP] included (or to
    // the fewer its model was trained on).
    static constexpr int maxInputTokens = 512;

    struct Options {
        // Fetches a Hub id; a client over HubClient::defaultDownloadBase()
        // when unset.
        std::shared_ptr<const platform::HubClient> hub;
        // Loads a model folder; the BERT runner of Platform/ML when unset.
        TextEmbedderLoader loader;
    };

    explicit EmbeddingService(std::string modelSource, Options options = {});
    // Stops a load still running and waits for it.
    ~EmbeddingService();
    EmbeddingService(const EmbeddingService&) = delete;
    EmbeddingService& operator=(const EmbeddingService&) = delete;
    // The same, with the source set to the path of a local folder.
    static std::shared_ptr<EmbeddingService> fromModelURL(const std::filesystem::path& folder, Options options = {});

    const std::string& modelSource() const { return modelSource_; }
    bool isLoaded() const;

    // Returns at once when loaded. An existing file-system item at the source
    // path is loaded as a folder, never from the Hub; otherwise the source is
    // a Hub id whose config.json, model.safetensors and tokenizer.json are
    // fetched, with sentence_bert_config.json where the repository has it
    // (a local copy of the first three is used without the network). Throws the
    // runner's or the Hub's error unchanged and stays not loaded, so a later
    // call tries again. Throws platform::CancellationError only when the
    // calling task is cancelled (on entry or while it waits).
    void loadModel();

    std::vector<float> embed(std::string_view text) const;
    // One vector per text, in order; the first failure ends the call.
    std::vector<std::vector<float>> embedBatch(const std::vector<std::string>& texts) const;

private:
    // One load and the callers waiting for it.
    struct Loading {
        // The current attempt's; cancelled when its last waiter leaves.
        platform::CancellationToken token;
        int waiters = 0;
        bool finished = false;
        std::exception_ptr error;
    };

    std::shared_ptr<const TextEmbedder> loadFromSource() const;
    std::shared_ptr<const TextEmbedder> model() const;
    void runLoad(const std::shared_ptr<Loading>& loading);

    const std::string modelSource_;
    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<const TextEmbedder> model_;
    std::shared_ptr<Loading> loading_; // the running load, if any
    bool stopping_ = false;
    platform::Task loader_;
};

} // namespace vondrel
