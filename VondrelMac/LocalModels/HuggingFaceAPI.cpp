/*
 * Asks the Hub for a repository's file list and narrows it to one GGUF file. fetchGGUFFiles sends
 * the request, turns unusable answers into HuggingFaceAPIError and keeps the matching entries;
 * findBestGGUF passes them to preferredFile, and downloadURL builds the address of a chosen file.
 * The token is the one field that changes after construction, so it alone sits behind the mutex.
 */
#include "VondrelMac/LocalModels/HuggingFaceAPI.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/HubRepo.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/CloudExchange.h"
#include "VondrelMac/LocalModels/HuggingFaceAPIError.h"

#include <algorithm>

namespace vondrel {

HuggingFaceAPI::HuggingFaceAPI()
    : HuggingFaceAPI(Options{})
{
}

HuggingFaceAPI::HuggingFaceAPI(Options options)
    : hubBase_(options.endpoint.empty() ? platform::HubEnvironment::endpoint() : std::move(options.endpoint))
    , http_(options.http ? std::move(options.http) : platform::HttpClient::shared())
    , token_(std::move(options.token))
{
    // endpoint() cuts off exactly this slash, which also keeps hubBase_ from being empty there.
    if (!hubBase_.ends_with('/'))
        hubBase_ += '/';
}

std::string_view HuggingFaceAPI::endpoint() const
{
    // The view points into hubBase_, so it must not outlive this object.
    return std::string_view(hubBase_).substr(0, hubBase_.size() - 1);
}

std::optional<std::string> HuggingFaceAPI::token() const
{
    std::lock_guard lock(mutex_);
    return token_;
}

void HuggingFaceAPI::setToken(std::optional<std::string> token)
{
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

std::vector<HuggingFaceAPI::ModelFile> HuggingFaceAPI::fetchGGUFFiles(const std::string& repoID) const
{
    // The listing of one repository, whatever the revision: no path of the
    // Hub client's own, only its way of sending.
    const platform::HubClient hub({.downloadBase = std::filesystem::path(),
        .token = token(),
        .endpoint = hubBase_,
        .http = http_,
        .timeout = std::chrono::seconds(30),
        .totalTimeout = std::chrono::seconds(30)});
    const platform::HttpResponse response = hub.fetch(platform::HubRepo{repoID}.apiUrl(endpoint()));
    if (response.status == 404)
        throw HuggingFaceAPIError::modelNotFound(repoID);
    // A body that is not valid UTF-8 is dropped here, so it reaches neither the message nor the
    // payload of the error.
    if (!response.isSuccess())
        throw HuggingFaceAPIError::httpError(response.status, aitext::isValidUtf8(response.body) ? response.body : std::string());

    std::optional<platform::Json> listing;
    try {
        // A parse failure leaves listing empty, and the next check reports it as invalidResponse,
        // like a reply without a "siblings" array.
        listing = CloudExchange::parseObject(response.body);
    } catch (const platform::JsonError&) {
    }
    if (!listing || !listing->contains("siblings") || !(*listing)["siblings"].is_array())
        throw HuggingFaceAPIError::invalidResponse();
    const platform::Json& siblings = (*listing)["siblings"];
    // One entry that is not an object rejects the whole listing, so the loop below reads fields
    // from objects only.
    if (!std::all_of(siblings.begin(), siblings.end(), [](const platform::Json& sibling) { return sibling.is_object(); }))
        throw HuggingFaceAPIError::invalidResponse();

    std::vector<ModelFile> files;
    for (const platform::Json& sibling : siblings) {
        const auto name = CloudExchange::optionalString(sibling, "rfilename");
        if (name && name->ends_with(".gguf"))
            files.push_back({*name, CloudExchange::integerOrZero(sibling, "size"), repoID});
    }
    if (files.empty())
        throw HuggingFaceAPIError::noGGUFFiles();
    return files;
}

HuggingFaceAPI::ModelFile HuggingFaceAPI::findBestGGUF(const std::string& repoID) const
{
    return preferredFile(fetchGGUFFiles(repoID));
}

HuggingFaceAPI::ModelFile HuggingFaceAPI::preferredFile(const std::vector<ModelFile>& files)
{
    if (files.empty())
        throw HuggingFaceAPIError::noGGUFFiles();
    // Markers form the outer loop, so rank beats listing order: with a Q8_0 file listed before a
    // Q5_K_M file, the Q5_K_M file is returned.
    for (const std::string_view marker : quantizationPreferences)
        for (const ModelFile& file : files)
            if (file.filename.find(marker) != std::string::npos)
                return file;
    // min_element keeps the first of equals.
    return *std::min_element(
        files.begin(), files.end(), [](const ModelFile& a, const ModelFile& b) { return a.sizeBytes < b.sizeBytes; });
}

std::string HuggingFaceAPI::downloadURL(const std::string& repoID, const std::string& filename) const
{
    return platform::HubRepo{repoID}.fileUrl(endpoint(), filename);
}

} // namespace vondrel
