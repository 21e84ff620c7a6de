/*
 * Lists, downloads, loads and repairs model folders kept under directory/folderName(repo).
 * loadModelsWithAutoRecovery wraps loadModels in runRepairingOnce; loadModels calls downloadRepo
 * when a wanted name is absent, then checks and loads the folders one by one. downloadRepo turns
 * the wanted names into path patterns, lists the matching repository files and fetches those not
 * yet on disk. Failures are sorted by exception type, and isIntegrityFailure uses that type to
 * decide whether the folder on disk may be replaced. Listings and downloads share one HTTP
 * session, and in a loadModels run progress spends 0 to 0.5 on fetching and 0.5 to 1 on loading.
 */
#include "ZerrantAudio/Downloads/DownloadUtils.h"

#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Shared/SystemInfo.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Concurrency/Sleep.h"
#include "Platform/Files/Folders.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/HubError.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Net/Url.h"
#include "Platform/Values/Json.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

namespace zerrant::DownloadUtils {

namespace fs = std::filesystem;

namespace {

constexpr auto requestTimeout = std::chrono::seconds(1800);

// No length check is needed here because substr clamps the count: a text shorter than the prefix
// simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first: for a text shorter than the suffix the subtraction would wrap
    // around and substr would throw std::out_of_range.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Made on first use with the registry's proxies from the environment.
const std::shared_ptr<platform::HttpClient>& session()
{
    // The static is initialised once, even with concurrent first calls, so proxy settings changed
    // later have no effect on it. registry(), by contrast, asks for the base URL on each call.
    static const std::shared_ptr<platform::HttpClient> client = [] {
        platform::HttpClient::Configuration configuration;
        if (const auto proxies = ModelRegistry::proxyConfiguration()) {
            configuration.httpsProxy = proxies->https;
            configuration.httpProxy = proxies->http;
        }
        return std::make_shared<platform::HttpClient>(configuration);
    }();
    return client;
}

} // namespace

// The library keeps its own cache folders, so the client's download base is
// never used.
platform::HubClient registry()
{
    return platform::HubClient({.downloadBase = fs::path(),
        .endpoint = ModelRegistry::baseURL(),
        .http = session(),
        .timeout = requestTimeout});
}

namespace {

platform::HubRepo hubRepo(Repo repo) { return platform::HubRepo{remotePath(repo)}; }

std::string httpFailure(int status)
{
    return "The operation couldn’t be completed. (HTTP error " + std::to_string(status) + ".)";
}

// One file of the listing into `destination`.
void downloadFile(Repo repo, const ListedFile& file, const fs::path& destination, const platform::DownloadOptions& options = {})
{
    const std::string url = ModelRegistry::resolveModelURL(remotePath(repo), platform::percentEncodePath(file.path));
    const auto response = registry().download(url, destination, options);
    // Rate limiting gets its own error kind, apart from other bad statuses. Neither kind counts as
    // an integrity failure, so a refused download does not cause the local models to be set aside.
    if (response.status == 429 || response.status == 503)
        throw HuggingFaceDownloadError::rateLimited(response.status, "Rate limited while downloading " + file.path);
    if (!response.isSuccess())
        throw HuggingFaceDownloadError::downloadFailed(file.path, httpFailure(response.status));
}

// Lists one folder level and translates HubError into HuggingFaceDownloadError. Exceptions of
// other types, such as a cancellation, pass through untouched, which runRepairingOnce relies on to
// tell them apart.
std::vector<platform::HubTreeEntry> listingEntries(Repo repo, const std::string& folderPath, const std::string& rateLimitMessage)
{
    try {
        return registry().listTree(hubRepo(repo), folderPath);
    } catch (const platform::HubError& error) {
        if (error.status() == 429 || error.status() == 503)
            throw HuggingFaceDownloadError::rateLimited(error.status(), rateLimitMessage);
        if (error.kind() == platform::HubError::Kind::unsafeFilePath)
            throw HuggingFaceDownloadError::unsafePath(error.detail());
        // This throws by itself when the detail is an HTML page, so the general invalidResponse
        // below is reached only for other content.
        rejectHTMLResponse(error.detail(), folderPath);
        throw HuggingFaceDownloadError::invalidResponse();
    }
}

void listInto(const std::string& path, Repo repo, const std::optional<std::string>& subPath,
    const std::vector<std::string>& patterns, std::vector<ListedFile>& files)
{
    const auto entries = listingEntries(repo, path, "Rate limited while listing files");
    // A folder matters in two cases: it lies below a pattern, or it is an ancestor that must be
    // crossed to reach one. For the pattern "a/Enc/", folder "a" passes by the second test and
    // "a/Enc/weights" by the first. "a/Encoder" passes neither, thanks to the slash.
    auto matchesFolder = [&](const std::string& p) {
        return std::any_of(patterns.begin(), patterns.end(),
            [&](const std::string& pattern) { return startsWith(p, pattern) || startsWith(pattern, p + "/"); });
    };
    auto matchesFile = [&](const std::string& p) {
        return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) { return startsWith(p, pattern); });
    };
    for (const auto& entry : entries) {
        const std::string& p = entry.path;
        if (entry.type == platform::HubTreeEntry::Type::directory) {
            // With a sub-path, everything at or below it is walked whatever the patterns say, so
            // its metadata files are found at any depth. Without one, no patterns means the whole
            // tree, and otherwise just the folders leading to or lying under a pattern.
            const bool descend = subPath ? (p == *subPath || startsWith(p, *subPath + "/") || matchesFolder(p))
                                         : (patterns.empty() || matchesFolder(p));
            if (descend)
                listInto(p, repo, subPath, patterns, files);
        } else {
            // Some extensions are kept even when no pattern matches, since vocabularies and
            // settings often lie beside the model folders. Below a sub-path these are .json,
            // .model and .bin; without a sub-path they are .json and .txt. Files outside a given
            // sub-path are dropped whatever their extension.
            const bool keep = subPath
                ? startsWith(p, *subPath + "/")
                    && (endsWith(p, ".json") || endsWith(p, ".model") || endsWith(p, ".bin") || patterns.empty() || matchesFile(p))
                : patterns.empty() || matchesFile(p) || endsWith(p, ".json") || endsWith(p, ".txt");
            if (keep)
                files.push_back({p, entry.size.value_or(-1)});
        }
    }
}

} // namespace

const AppLogger& downloadLogger()
{
    static const AppLogger instance("DownloadUtils");
    return instance;
}

platform::HttpClient& sharedSession() { return *session(); }

void rejectHTMLResponse(const std::string& body, const std::string& path)
{
    const auto first = body.find_first_not_of(" \t\r\n\v\f");
    // An empty or all-whitespace body is not treated as HTML and is accepted.
    if (first == std::string::npos)
        return;
    const auto last = body.find_last_not_of(" \t\r\n\v\f");
    const std::string trimmed = body.substr(first, last - first + 1);
    std::string lower = trimmed;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // A body is rejected when its first visible character is '<', which catches any markup and not
    // just HTML, or when the doctype appears anywhere in it in any letter case.
    if (trimmed.front() != '<' && lower.find("<!doctype html") == std::string::npos)
        return;
    // The first 100 characters, not bytes: never cut a UTF-8 sequence.
    size_t end = 0;
    // Each pass takes one lead byte and then its continuation bytes (binary 10xxxxxx). For "é",
    // stored as C3 A9, end goes from 0 to 1 and then to 2, and that counts as one character.
    for (int characters = 0; end < trimmed.size() && characters < 100; ++characters) {
        ++end;
        while (end < trimmed.size() && (static_cast<unsigned char>(trimmed[end]) & 0xC0) == 0x80)
            ++end;
    }
    throw HuggingFaceDownloadError::htmlErrorResponse(path, trimmed.substr(0, end));
}

std::vector<ListedFile> listRepoFiles(const std::string& path, Repo repo, const std::optional<std::string>& subPath,
    const std::vector<std::string>& patterns)
{
    std::vector<ListedFile> files;
    listInto(path, repo, subPath, patterns, files);
    return files;
}

void ensureDirectory(const fs::path& folder, const fs::path& root)
{
    // The comparison is purely lexical and done on normalised paths, so "root/a/../../x" becomes a
    // relative path that starts with ".." and is refused. An empty result means no relative path
    // exists, for example between an absolute and a relative path. The root itself gives ".",
    // which the loop skips.
    const auto relative = folder.lexically_normal().lexically_relative(root.lexically_normal());
    if (relative.empty() || *relative.begin() == "..")
        throw std::filesystem::filesystem_error("refusing a folder outside the model folder", folder,
            std::make_error_code(std::errc::permission_denied));
    fs::path current = root;
    for (const auto& part : relative) {
        if (part == ".")
            continue;
        current /= part;
        // symlink_status does not follow links, so a symbolic link on the way counts as a blocking
        // entry even when it points to a folder. It is then removed, which leaves its target
        // alone, and a real folder takes its place.
        const auto status = fs::symlink_status(current);
        if (!fs::exists(status)) {
            // Nothing can exist below the first missing part, so the rest of the path is created
            // in one call and the walk ends.
            fs::create_directories(folder);
            return;
        }
        if (fs::is_directory(status))
            continue;
        downloadLogger().warning("Removing file blocking directory creation: " + current.string());
        fs::remove(current);
        fs::create_directory(current);
    }
}

void downloadRepo(Repo repo, const fs::path& directory, const std::optional<std::string>& variant,
    const ProgressHandler& progress, const std::vector<std::string>& alsoFetch)
{
    const std::string folder = folderName(repo);
    downloadLogger().info("Downloading " + folder + " from HuggingFace...");
    const fs::path repoFolder = directory / folder;
    fs::create_directories(repoFolder);
    // The final check at the end runs over this same set, so a name added through alsoFetch is as
    // mandatory as the repository's own.
    auto required = ModelNames::getRequiredModelNames(repo, variant);
    required.insert(alsoFetch.begin(), alsoFetch.end());
    const auto sub = subPath(repo);
    const std::optional<std::string> s = sub ? std::optional<std::string>(std::string(*sub)) : std::nullopt;
    std::vector<std::string> patterns;
    // The trailing slash keeps "Enc" from also matching "Encoder/...". It also means that a
    // required plain file such as "vocab.json" matches no pattern; it is picked up by the
    // extension rules in listInto instead.
    for (const auto& name : required)
        patterns.push_back(s ? *s + "/" + name + "/" : name + "/");
    if (progress)
        progress({0.0, DownloadPhase::listing()});
    const auto files = listRepoFiles(s.value_or(""), repo, s, patterns);
    downloadLogger().info("Found " + std::to_string(files.size()) + " files to download");

    // Files of unknown size (-1) count as 0, so the total can be smaller than the bytes that
    // really arrive. The progress formula below is capped for that reason.
    int64_t total = 0;
    for (const auto& file : files)
        total += std::max<int64_t>(file.size, 0);
    int64_t downloaded = 0;
    const auto n = static_cast<int64_t>(files.size());
    for (int64_t i = 0; i < n; ++i) {
        const auto& file = files[static_cast<size_t>(i)];
        // The repository's sub-folder is taken off so that names sit directly in repoFolder, where
        // loadModels looks for them: with the sub-folder "v2", "v2/Enc/model.bin" is stored as
        // "Enc/model.bin".
        const std::string local = s && startsWith(file.path, *s + "/") ? file.path.substr(s->size() + 1) : file.path;
        const fs::path destination = repoFolder / local;
        // Presence alone decides, so an interrupted run resumes with the files still absent. The
        // size of a kept file is still added, or the fraction would end short of 0.5.
        if (fs::exists(fs::symlink_status(destination))) {
            downloaded += std::max<int64_t>(file.size, 0);
            continue;
        }
        // Parent folders go through ensureDirectory because the listed path comes from the
        // registry: a path that would leave repoFolder throws before anything is written.
        ensureDirectory(destination.parent_path(), repoFolder);
        if (file.size == 0) {
            std::ofstream(destination, std::ios::binary).close();
            continue;
        }
        {
            platform::DownloadOptions options;
            // The test on the total avoids a division by zero. The callback captures the loop's
            // variables by reference, so it may run only while downloadFile is running.
            if (progress && total >= 1)
                options.progress = [&](const platform::DownloadProgress& bytes) {
                    // Fetching fills the first half of the scale, loading the second. With 200
                    // bytes in total, 50 done and 50 received of the current file, this reports
                    // 0.5 × 100 / 200 = 0.25.
                    progress({std::min(0.5, 0.5 * static_cast<double>(downloaded + bytes.bytesReceived) / static_cast<double>(total)),
                        DownloadPhase::downloading(i, n)});
                };
            downloadFile(repo, file, destination, options);
        }
        // Added only after the file is complete; adding it earlier would count the same bytes
        // twice in the callback, which adds bytesReceived itself.
        downloaded += std::max<int64_t>(file.size, 0);
        if ((i + 1) % 10 == 0 || i + 1 == n)
            downloadLogger().info("Downloaded " + std::to_string(i + 1) + "/" + std::to_string(n) + " files");
        // When the listing gives no usable sizes, files are counted instead of bytes: the second
        // of four files reports 0.5 × 2 / 4 = 0.25.
        if (progress)
            progress({total >= 1 ? 0.5 * static_cast<double>(downloaded) / static_cast<double>(total)
                                 : 0.5 * static_cast<double>(i + 1) / static_cast<double>(n),
                DownloadPhase::downloading(i + 1, n)});
    }
    // A listing can succeed and still lack a wanted name. The modelNotFound thrown here is the one
    // download error that isIntegrityFailure accepts as grounds for a repair.
    for (const auto& name : required)
        if (!fs::exists(fs::symlink_status(repoFolder / name)))
            throw HuggingFaceDownloadError::modelNotFound(name);
    downloadLogger().info("Downloaded all required models for " + folder);
}

std::vector<ListedFile> listSubdirectoryFiles(const std::string& path, Repo repo,
    const std::function<bool(const std::string&)>& shouldSkip)
{
    std::vector<ListedFile> files;
    for (const auto& entry : listingEntries(repo, path, "Rate limited while listing files in " + path)) {
        // The test comes before the descent, so a skipped folder costs no listing request and
        // nothing below it is offered to shouldSkip.
        if (shouldSkip && shouldSkip(entry.path))
            continue;
        if (entry.type == platform::HubTreeEntry::Type::directory) {
            const auto inner = listSubdirectoryFiles(entry.path, repo, shouldSkip);
            files.insert(files.end(), inner.begin(), inner.end());
        } else {
            files.push_back({entry.path, entry.size.value_or(-1)});
        }
    }
    return files;
}

namespace {

// Fetches the listing of `listedPath` into targetDirectory, each file at its
// path with `stripped` ("" or "<folder>/") taken off its front.
void downloadListedFolder(Repo repo, const std::string& listedPath, const std::string& stripped, const fs::path& targetDirectory,
    const ProgressHandler& progress, const std::function<bool(const std::string&)>& shouldSkip)
{
    if (progress)
        progress({0.0, DownloadPhase::listing()});
    const auto files = listSubdirectoryFiles(listedPath, repo, shouldSkip);
    const auto n = static_cast<int64_t>(files.size());
    downloadLogger().info("Found " + std::to_string(n) + " files in " + listedPath);
    // With no files the loop below does not run, so completion is reported here; otherwise the
    // caller would be left at 0.
    if (progress)
        progress({n == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, n)});
    for (int64_t i = 0; i < n; ++i) {
        const auto& file = files[static_cast<size_t>(i)];
        // An empty prefix is ruled out first because every path starts with it. A path that lacks
        // the prefix keeps its full listed form.
        const bool below = !stripped.empty() && startsWith(file.path, stripped);
        const fs::path destination = targetDirectory / (below ? file.path.substr(stripped.size()) : file.path);
        // Progress counts files, not bytes, and uses the whole range from 0 to 1: the first of
        // four files gives 0.25, whether it was fetched or already present.
        const DownloadProgress done{static_cast<double>(i + 1) / static_cast<double>(n), DownloadPhase::downloading(i + 1, n)};
        if (fs::exists(fs::symlink_status(destination))) {
            if (progress)
                progress(done);
            continue;
        }
        fs::create_directories(destination.parent_path());
        if (file.size == 0) {
            std::ofstream(destination, std::ios::binary).close();
        } else {
            downloadFile(repo, file, destination);
        }
        if (progress)
            progress(done);
        if ((i + 1) % 5 == 0 || i + 1 == n)
            downloadLogger().info("Downloaded " + std::to_string(i + 1) + "/" + std::to_string(n) + " " + listedPath + " files");
    }
    downloadLogger().info("Downloaded " + listedPath + " from " + folderName(repo));
}

} // namespace

void downloadSubdirectory(Repo repo, const std::string& subPath, const fs::path& targetDirectory,
    const ProgressHandler& progress, const std::function<bool(const std::string&)>& shouldSkip)
{
    // Nothing is stripped, so a listed file "a/b/c.bin" ends up at targetDirectory/a/b/c.bin with
    // its full repository path.
    downloadListedFolder(repo, subPath, {}, targetDirectory, progress, shouldSkip);
}

void downloadRepoSubdirectory(Repo repo, const std::string& subPath, const fs::path& targetDirectory,
    const ProgressHandler& progress)
{
    // The qualified name is needed because the parameter subPath hides the function. With the
    // sub-folder "v2" and subPath "Enc", the listing covers "v2/Enc", and "v2/Enc/x.bin" is stored
    // as targetDirectory/Enc/x.bin.
    const auto sub = zerrant::subPath(repo);
    const std::string prefix = sub && !sub->empty() ? std::string(*sub) + "/" : std::string();
    downloadListedFolder(repo, prefix + subPath, prefix, targetDirectory, progress, {});
}

platform::HttpResponse fetchData(const std::string& url) { return registry().fetch(url); }

std::string fetchWithRetry(const std::string& url, const std::string& label, int maxAttempts, double baseDelay)
{
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        std::string description;
        try {
            const auto response = registry().fetch(url);
            if (response.isSuccess())
                return response.body;
            if (response.status == 429 || response.status == 503)
                throw HuggingFaceDownloadError::rateLimited(response.status, "HTTP " + std::to_string(response.status));
            throw HuggingFaceDownloadError::invalidResponse();
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            // The exception is kept as a pointer so that the last failure can be rethrown below
            // with its exact type, not sliced to std::exception.
            failure = std::current_exception();
            description = error.what();
        }
        // The test follows the request, so one request is made even when maxAttempts is 0, and no
        // wait follows the last failure.
        if (attempt >= maxAttempts)
            std::rethrow_exception(failure);
        // The wait doubles each time: with baseDelay 1.0 and maxAttempts 3, it is 1 s after the
        // first failure and 2 s after the second, and the third failure is thrown.
        const double delay = baseDelay * std::pow(2.0, attempt - 1);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", delay);
        downloadLogger().warning("Download attempt " + std::to_string(attempt) + " for " + label + " failed: " + description
            + ". Retrying in " + seconds + "s.");
        platform::sleepFor(std::chrono::nanoseconds(static_cast<int64_t>(delay * 1e9)));
    }
}

// The checks go from the outside in, and the first that fails decides the result. They follow
// symbolic links, so a link to a whole model folder passes, while a dangling link is reported as
// missing. In the last case the error carries the path of coremldata.bin instead of the folder,
// which loadModels uses to tell it apart.
std::optional<ModelFileError> modelFolderFault(const fs::path& folder, const std::string& name)
{
    if (!fs::exists(folder))
        return ModelFileError(ModelFileErrorKind::fileNoSuchFile, folder, "Model file not found: " + name);
    if (!fs::is_directory(folder))
        return ModelFileError(ModelFileErrorKind::fileReadCorruptFile, folder, "Model path is not a directory: " + name);
    if (!fs::exists(folder / "coremldata.bin"))
        return ModelFileError(ModelFileErrorKind::fileReadCorruptFile, folder / "coremldata.bin",
            "Missing coremldata.bin in model: " + name);
    return std::nullopt;
}

LoadedModels loadModels(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
    platform::ComputeUnits computeUnits, const std::optional<std::string>& variant, const ProgressHandler& progress)
{
    SystemInfo::logHostEnvironmentOnce(downloadLogger());
    fs::create_directories(directory);
    const fs::path repoFolder = directory / folderName(repo);
    // A model asked for that the repository's own set leaves out (a head
    // kept beside another model's files) is fetched with it; otherwise its
    // absence would read as a damaged cache on every load.
    auto required = ModelNames::getRequiredModelNames(repo, variant);
    required.insert(modelNames.begin(), modelNames.end());
    // This looks only for the names themselves, not into the folders. A half-filled folder
    // therefore counts as cached and is caught by modelFolderFault below, whose error lets
    // runRepairingOnce fetch a fresh copy.
    const bool cached = std::all_of(required.begin(), required.end(),
        [&](const std::string& name) { return fs::exists(fs::symlink_status(repoFolder / name)); });
    if (cached) {
        downloadLogger().info("Found " + folderName(repo) + " locally, no download needed");
        // Reports the end of the download half, so progress continues from the same point whether
        // or not anything was fetched.
        if (progress)
            progress({0.5, DownloadPhase::downloading(0, 0)});
    } else {
        downloadLogger().info("Models not found in cache at " + repoFolder.string());
        // modelNames is passed as alsoFetch so that downloadRepo checks the same set as the test
        // above.
        downloadRepo(repo, directory, variant, progress, modelNames);
    }

    const auto configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    LoadedModels models;
    const auto n = static_cast<double>(modelNames.size());
    for (size_t i = 0; i < modelNames.size(); ++i) {
        const auto& name = modelNames[i];
        const fs::path path = repoFolder / name;
        if (auto fault = modelFolderFault(path, name)) {
            if (fault->path() != path)
                downloadLogger().error("Missing coremldata.bin in " + name);
            throw *fault;
        }
        // The second half is shared equally among the models and reported before each load: the
        // second of four gives 0.5 + 0.5 × 1 / 4 = 0.625. With no models the loop does not run, so
        // n is not used as a divisor.
        if (progress)
            progress({0.5 + 0.5 * static_cast<double>(i) / n, DownloadPhase::compiling(name)});
        const auto started = std::chrono::steady_clock::now();
        // A name listed twice is loaded twice, and the later result replaces the earlier one.
        models.insert_or_assign(name, platform::CompiledModel::load(path, configuration));
        const double milliseconds = platform::secondsSince(started) * 1000;
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.2f", milliseconds);
        downloadLogger().info("Compiled model " + name + " in " + elapsed + " ms :: " + SystemInfo::summary());
    }
    if (progress)
        progress({1.0, DownloadPhase::compiling("")});
    return models;
}

// Rethrows the stored exception to sort it by type, so the pointer must not be null. Types not
// named here count as no damage, which keeps the models on disk when the cause is unclear.
bool isIntegrityFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ModelFileError&) {
        return true;
    } catch (const HuggingFaceDownloadError& failure) {
        return failure.kind() == HuggingFaceDownloadErrorKind::modelNotFound;
    } catch (const platform::ModelError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What an exception says, for the log.
std::string messageOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "an unknown error";
    }
}

// Models set aside that are no longer wanted go in two steps: first renamed,
// at once, to a name no start ever puts back, then removed. A removal cut
// short or refused then leaves nothing that could replace a good copy.
void discardSetAside(const fs::path& aside, const fs::path& discarded)
{
    std::error_code error;
    // If the rename fails, the folder keeps its ".repairing" name, and the next runRepairingOnce
    // finds it there and deals with it again.
    fs::rename(aside, discarded, error);
    if (error) {
        downloadLogger().warning("Could not discard the models set aside at " + aside.string() + ": " + error.message());
        return;
    }
    fs::remove_all(discarded, error);
    if (error)
        downloadLogger().warning("Could not remove the discarded models at " + discarded.string() + ": " + error.message());
}

void runRepairingOnce(const fs::path& folder, RepairAllowance& allowance, const std::function<void()>& load)
{
    // A path ending in a slash has no filename. Without this step "models/x/" would give
    // "models/x/.repairing", inside the very folder to be moved, instead of its neighbour
    // "models/x.repairing".
    const fs::path place = folder.has_filename() ? folder : folder.parent_path();
    fs::path aside = place;
    aside += ".repairing";
    fs::path discarded = place;
    discarded += ".discarded";
    // A ".discarded" folder is what is left of an unfinished removal and is not needed by any
    // load, so it is cleared first. That also frees the name for discardSetAside.
    if (std::error_code missing; fs::exists(discarded, missing)) {
        std::error_code error;
        fs::remove_all(discarded, error);
        if (error)
            downloadLogger().warning("Could not remove the discarded models at " + discarded.string() + ": " + error.message());
    }
    std::exception_ptr failure;
    // Runs the load and turns a failure into a false result, keeping the exception for the
    // decision below. Cancellation escapes at once, before any folder is moved or deleted on
    // account of the failure.
    const auto attempt = [&] {
        failure = nullptr;
        try {
            load();
        } catch (const platform::CancellationError&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        return !failure;
    };
    // A repair a crash cut short left the models it set aside: the copy in
    // place stays when it loads, and only otherwise do they come back.
    if (std::error_code missing; fs::exists(aside, missing)) {
        if (attempt()) {
            discardSetAside(aside, discarded);
            return;
        }
        std::error_code error;
        // The copy in place has just failed to load and must go first, since a rename does not
        // replace a folder that has content. The error code then holds the result of the rename,
        // which is the one logged.
        fs::remove_all(place, error);
        fs::rename(aside, place, error);
        if (error)
            downloadLogger().warning("Could not put back the models set aside at " + aside.string() + ": " + error.message());
    }
    // After an interrupted repair this tries the models just put back, so load can run up to three
    // times in one call: on the copy in place, on the restored one and on a fresh one.
    if (attempt())
        return;
    if (allowance.remaining < 1 || !isIntegrityFailure(failure))
        std::rethrow_exception(failure);
    downloadLogger().warning("First load failed: " + messageOf(failure));
    downloadLogger().info("Deleting cache and re-downloading…");
    // Spent before the second load, so a nested runRepairingOnce called from within load with the
    // same allowance finds 0 and passes its failure on instead of starting a repair of its own.
    --allowance.remaining;
    // The folder may hold models placed by hand: it is set aside, not
    // deleted, until a fresh copy has loaded, and comes back as it was when
    // none arrives (offline, refused, cancelled).
    std::error_code renaming;
    bool setAside = false;
    // When the folder does not exist there is nothing to keep: setAside stays false, and a failed
    // second load has nothing to restore.
    if (fs::exists(place, renaming)) {
        fs::rename(place, aside, renaming);
        if (renaming) {
            downloadLogger().warning("Failed to delete cache: " + renaming.message());
            downloadLogger().info("Will attempt to overwrite during re-download");
        } else {
            setAside = true;
            downloadLogger().info("Successfully deleted corrupted cache at " + folder.string());
        }
    }
    try {
        load();
    } catch (...) {
        // This handler also covers cancellation, so a user who stops the second download gets the
        // former folder back. The partly fetched copy is removed first to make room for the
        // rename, and the original exception is then passed on.
        if (setAside) {
            std::error_code ignored;
            fs::remove_all(place, ignored);
            fs::rename(aside, place, ignored);
            if (ignored)
                downloadLogger().warning("Could not put back the models set aside at " + aside.string() + ": " + ignored.message());
            else
                downloadLogger().info("No fresh copy arrived: kept the models at " + folder.string());
        }
        throw;
    }
    // The old copy is given up only here, once the fresh one has loaded.
    if (setAside)
        discardSetAside(aside, discarded);
}

LoadedModels loadRepairingOnce(Repo repo, const fs::path& directory, RepairAllowance& allowance,
    const std::function<LoadedModels()>& load)
{
    LoadedModels models;
    // models is assigned only when load returns normally, so a run that throws leaves nothing of a
    // partial result in it.
    runRepairingOnce(directory / folderName(repo), allowance, [&] { models = load(); });
    return models;
}

LoadedModels loadModelsWithAutoRecovery(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
    platform::ComputeUnits computeUnits, const std::optional<std::string>& variant, const ProgressHandler& progress)
{
    SystemInfo::logHostEnvironmentOnce(downloadLogger());
    // A new allowance for each call means at most one repair per call. Callers that combine
    // several loads into one preparation use loadRepairingOnce with an allowance of their own.
    RepairAllowance allowance;
    // The lambda repeats the whole of loadModels: once the folder has been set aside, its cache
    // test fails and the second run downloads everything again.
    return loadRepairingOnce(repo, directory, allowance,
        [&] { return loadModels(repo, modelNames, directory, computeUnits, variant, progress); });
}

void clearModelCache(Repo repo, const fs::path& directory)
{
    std::error_code ignored;
    // A folder that does not exist is no error for remove_all, and other failures are dropped
    // without a log entry, so a return does not prove that the folder is gone.
    fs::remove_all(directory / folderName(repo), ignored);
}

void clearAllModelCaches()
{
    std::error_code ignored;
    try {
        // The error code covers the removal, but finding the folder can still throw, hence the try
        // block. Each of the two locations has its own, so a failure at the first does not keep
        // the second from being cleared.
        fs::remove_all(MLModelConfigurationUtils::defaultModelsDirectory(), ignored);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // No Application Support folder: nothing to clear there.
    }
    try {
        fs::remove_all(platform::cachesDirectory() / "zerrantaudio" / "Models", ignored);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception&) {
    }
    downloadLogger().info("All model caches cleared");
}

} // namespace zerrant::DownloadUtils
