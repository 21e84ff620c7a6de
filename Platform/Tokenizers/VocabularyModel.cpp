/*
 * Keeps a second map from id back to token, built once in the constructor, so both directions are
 * hash lookups.
 */
#include "Platform/Tokenizers/VocabularyModel.h"

#include <algorithm>

namespace platform {

VocabularyModel::VocabularyModel(std::unordered_map<std::string, int64_t> vocabulary)
    : vocabulary_(std::move(vocabulary))
{
    // Reads the member, because the parameter has already been moved from. Should two tokens share
    // an id, emplace keeps the first one visited.
    for (const auto& [token, id] : vocabulary_)
        tokens_.emplace(id, token);
}

std::optional<int64_t> VocabularyModel::tokenToId(std::string_view token) const
{
    const auto found = vocabulary_.find(std::string(token));
    if (found == vocabulary_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> VocabularyModel::idToToken(int64_t id) const
{
    const auto found = tokens_.find(id);
    if (found == tokens_.end())
        return std::nullopt;
    return found->second;
}

int64_t VocabularyModel::largestId() const
{
    // Ids may have gaps, so the size of the map would not do.
    int64_t largest = -1;
    for (const auto& [id, token] : tokens_)
        largest = std::max(largest, id);
    return largest;
}

} // namespace platform
