#pragma once

#include "Platform/ML/BatchProvider.h"
#include "Platform/ML/DictionaryFeatureProvider.h"

#include <memory>
#include <vector>

namespace platform {

// A batch held as a list of providers.
class ArrayBatchProvider : public BatchProvider {
public:
    ArrayBatchProvider() = default;
    explicit ArrayBatchProvider(std::vector<std::shared_ptr<const FeatureProvider>> providers);
    explicit ArrayBatchProvider(std::vector<DictionaryFeatureProvider> providers);

    int64_t count() const override { return static_cast<int64_t>(providers_.size()); }
    // Throws std::out_of_range for an index outside the batch.
    const FeatureProvider& features(int64_t index) const override;
    const std::vector<std::shared_ptr<const FeatureProvider>>& providers() const { return providers_; }

private:
    std::vector<std::shared_ptr<const FeatureProvider>> providers_;
};

} // namespace platform
