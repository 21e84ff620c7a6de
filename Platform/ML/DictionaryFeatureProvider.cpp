/*
 * Keeps named values in a vector searched from the front, so names stay in the order they were
 * first set and lookup time grows with their number. Both constructors fill it through set.
 */
#include "Platform/ML/DictionaryFeatureProvider.h"

namespace platform {

DictionaryFeatureProvider::DictionaryFeatureProvider(std::initializer_list<std::pair<std::string, MultiArray>> arrays)
{
    for (const auto& [name, array] : arrays)
        set(name, array);
}

DictionaryFeatureProvider::DictionaryFeatureProvider(std::vector<std::pair<std::string, FeatureValue>> values)
{
    // A repeated name keeps its first place and takes its last value: a=1, b=2, a=3 ends as a=3,
    // b=2.
    for (auto& [name, value] : values)
        set(name, std::move(value));
}

void DictionaryFeatureProvider::set(const std::string& name, FeatureValue value)
{
    for (auto& entry : values_) {
        if (entry.first == name) {
            entry.second = std::move(value);
            return;
        }
    }
    values_.emplace_back(name, std::move(value));
}

std::vector<std::string> DictionaryFeatureProvider::featureNames() const
{
    std::vector<std::string> names;
    names.reserve(values_.size());
    for (const auto& entry : values_)
        names.push_back(entry.first);
    return names;
}

// The pointer leads into values_ itself, so a later set that adds a name can invalidate it;
// featureValue hands out a copy instead.
const FeatureValue* DictionaryFeatureProvider::find(const std::string& name) const
{
    for (const auto& entry : values_)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

std::optional<FeatureValue> DictionaryFeatureProvider::featureValue(const std::string& name) const
{
    if (const auto* value = find(name))
        return *value;
    return std::nullopt;
}

} // namespace platform
