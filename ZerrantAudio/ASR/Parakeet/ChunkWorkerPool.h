#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace zerrant {

class AsrManager;

// The transcribers that decode long-audio windows: the calling manager at
// position 0, then managers sharing its loaded models. Lives for one
// transcription; the extra managers go with it.
class ChunkWorkerPool {
public:
    // The manager alone.
    explicit ChunkWorkerPool(AsrManager& manager);

    void add(std::unique_ptr<AsrManager> worker);

    size_t size() const { return workers_.size(); }
    AsrManager& operator[](size_t position) const { return *workers_[position]; }
    AsrManager& first() const { return *workers_.front(); }

private:
    std::vector<AsrManager*> workers_;
    std::vector<std::unique_ptr<AsrManager>> owned_;
};

} // namespace zerrant
