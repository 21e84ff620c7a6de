/*
 * Builds a repository's addresses by joining texts, each longer address on a shorter one: a file's
 * address extends the content root, which extends the page. For a dataset "a/b", file "x" lies at
 * endpoint/datasets/a/b/resolve/main/x.
 */
#include "Platform/Hub/HubRepo.h"

namespace platform {

std::string HubRepo::description() const
{
    return std::string(rawValue(type)) + " " + id;
}

std::string_view HubRepo::kindFolder() const
{
    switch (type) {
    case HubRepoType::model:
        return "models";
    case HubRepoType::dataset:
        return "datasets";
    case HubRepoType::space:
        return "spaces";
    }
    // Reached for a value outside the enumerators, which is then treated as a model.
    return "models";
}

std::string HubRepo::pageUrl(std::string_view endpoint) const
{
    std::string url(endpoint);
    // Models sit at the top of the Hub's tree, the other kinds in a folder each.
    if (type != HubRepoType::model)
        url.append("/").append(kindFolder());
    return url.append("/").append(id);
}

std::string HubRepo::contentRoot(std::string_view endpoint, std::string_view revision) const
{
    return pageUrl(endpoint).append("/resolve/").append(revision);
}

std::string HubRepo::fileUrl(std::string_view endpoint, std::string_view path, std::string_view revision) const
{
    return contentRoot(endpoint, revision).append("/").append(path);
}

// Unlike the page address, this one names the kind for models too: /api/models/id.
std::string HubRepo::apiUrl(std::string_view endpoint) const
{
    return std::string(endpoint).append("/api/").append(kindFolder()).append("/").append(id);
}

} // namespace platform
