/*
 * Serves a batch from a vector of shared providers; dictionaries given by value are moved into
 * shared objects first, so both constructors end in the same form.
 */
#include "Platform/ML/ArrayBatchProvider.h"

#include <stdexcept>
#include <string>

namespace platform {

ArrayBatchProvider::ArrayBatchProvider(std::vector<std::shared_ptr<const FeatureProvider>> providers)
    : providers_(std::move(providers))
{
}

ArrayBatchProvider::ArrayBatchProvider(std::vector<DictionaryFeatureProvider> providers)
{
    providers_.reserve(providers.size());
    for (auto& provider : providers)
        providers_.push_back(std::make_shared<const DictionaryFeatureProvider>(std::move(provider)));
}

const FeatureProvider& ArrayBatchProvider::features(int64_t index) const
{
    // The range is tested before the vector is touched; a null provider counts as missing and
    // throws too.
    if (index < 0 || index >= count() || !providers_[static_cast<size_t>(index)])
        throw std::out_of_range("No provider at index " + std::to_string(index) + " of a batch of " + std::to_string(count()) + ".");
    return *providers_[static_cast<size_t>(index)];
}

} // namespace platform
