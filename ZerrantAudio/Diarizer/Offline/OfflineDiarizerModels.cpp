/*
 * Gathers the models an offline diarization run needs, along with the psi values of its PLDA step.
 * They come either from ready-made model folders, loaded through the download utilities, or from
 * checkpoints out of which they are computed here. load() picks the route by looking at the local
 * folder first, then the cached checkpoints, then the registry. Both routes draw on one repair
 * allowance, so a repair spent on the one is not available again on the other.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerModels.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Values/Base64.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/NumberText.h"

#include <bit>
#include <chrono>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

// Built on first use, so it does not depend on the order in which globals are initialised.
const AppLogger& offlineModelsLogger()
{
    static const AppLogger instance("OfflineDiarizerModels");
    return instance;
}

// The result refers into `models`, so that map must outlive it; load() keeps both maps in named
// locals for this reason. `file` is the key looked up, while `stem` only names the model in the
// error.
const platform::CompiledModel& take(const DownloadUtils::LoadedModels& models, std::string_view file, std::string_view stem)
{
    const auto found = models.find(std::string(file));
    if (found == models.end())
        throw OfflineDiarizationError::modelNotLoaded(std::string(stem));
    return found->second;
}

// Puts the bytes together by shifts, so the result does not depend on the host's byte order or on
// alignment. The bytes 00 00 80 3F give 0x3F800000, which is 1.0.
float littleEndianFloat(const uint8_t* bytes)
{
    uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
        | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return std::bit_cast<float>(bits);
}

// Whether the repository folder holds the four model folders this runtime
// runs (damaged or not: a damaged one is repaired by fetching it again).
bool holdsRunnableModels(const fs::path& repositoryFolder)
{
    namespace names = ModelNames::OfflineDiarizer;
    // With an error code, a path that cannot be examined counts as absent instead of throwing. One
    // absent model is enough to reject the folder.
    std::error_code error;
    for (const auto file : {names::segmentationFile, names::embeddingFile, names::pldaRhoFile, names::fbankFile})
        if (!fs::is_regular_file(repositoryFolder / std::string(file) / "model.pt", error))
            return false;
    return true;
}

void logReady(double seconds)
{
    offlineModelsLogger().info("Offline diarization models ready (compile: " + platform::fixedText(seconds, 3)
        + "s, computeUnits: segmentation/embedding/plda=.all, fbank=.cpuOnly)");
}

OfflineDiarizerModels fromCheckpoint(const fs::path& folder, std::chrono::steady_clock::time_point started)
{
    offlineModelsLogger().info("Computing the offline diarization models from the checkpoints at " + folder.string());
    auto checkpoint = platform::DiarizerCheckpoint::load(platform::DiarizerCheckpoint::Files::inRepository(folder));
    const double seconds = platform::secondsSince(started);
    logReady(seconds);
    // Filled by position, so the order here has to follow the order of the struct's members, as it
    // does at the end of load().
    return {std::move(checkpoint.segmentation), std::move(checkpoint.fbank), std::move(checkpoint.embedding),
        std::move(checkpoint.pldaRho), std::move(checkpoint.pldaPsi), seconds};
}

// The models from the checkpoints at `folder` (the Hub cache's copy, which a
// user may have filled by hand). A file a reader refuses is the one thing
// repaired, drawing on the preparation's one repair: a fresh copy of it is
// fetched, and only once it has arrived does the refused one move aside.
OfflineDiarizerModels fromCheckpointRepairing(
    const fs::path& folder, DownloadUtils::RepairAllowance& repairs, std::chrono::steady_clock::time_point started)
{
    // Only a ModelError can lead to a repair; other exceptions pass straight to the caller.
    try {
        return fromCheckpoint(folder, started);
    } catch (const platform::ModelError& error) {
        // The refused file is worked out from the error's text, so the wording of those messages
        // matters here. If no file can be found from it, the error is rethrown.
        const auto refused = OfflineDiarizerCheckpoints::refusedFile(error.what());
        if (repairs.remaining < 1 || !refused)
            throw;
        // Spent before the replacement is fetched, so a fetch that fails still uses up the repair.
        --repairs.remaining;
        offlineModelsLogger().warning(std::string("First load failed: ") + error.what());
        OfflineDiarizerCheckpoints::replaceRefused(*refused, error.what());
    }
    // Stands outside the try, so a second refusal reaches the caller instead of starting another
    // repair. `started` is unchanged, so the reported time covers both attempts.
    return fromCheckpoint(folder, started);
}

} // namespace

fs::path OfflineDiarizerModels::defaultModelsDirectory()
{
    return MLModelConfigurationUtils::defaultModelsDirectory();
}

OfflineDiarizerModels OfflineDiarizerModels::load(const std::optional<fs::path>& directory, const DownloadUtils::ProgressHandler& progress,
    DownloadUtils::RepairAllowance* allowance)
{
    namespace names = ModelNames::OfflineDiarizer;
    const fs::path folder = directory ? *directory : defaultModelsDirectory();
    offlineModelsLogger().info("Loading offline diarization models from " + folder.string());
    const auto started = std::chrono::steady_clock::now();
    // Used when the caller passes no allowance. It is declared at function scope because `repairs`
    // may refer to it until the end of the load.
    DownloadUtils::RepairAllowance ownAllowance;
    auto& repairs = allowance ? *allowance : ownAllowance;
    const std::optional<std::string> variant = "offline";

    // The project's own model folders where the cache holds them or the
    // registry serves them; else the public checkpoints, from the Hub's
    // cache or downloaded into it (a refused file fetched again, drawing on
    // the same one repair).
    if (!holdsRunnableModels(folder / folderName(Repo::diarizer))) {
        // Looked up before the registry is asked, so checkpoints already in the cache are used
        // without that query.
        if (const auto cached = OfflineDiarizerCheckpoints::cached())
            return fromCheckpointRepairing(*cached, repairs, started);
        if (!OfflineDiarizerCheckpoints::registryServesRunnableModels())
            return fromCheckpointRepairing(OfflineDiarizerCheckpoints::download(progress), repairs, started);
    }

    auto request = [&](std::vector<std::string> files, platform::ComputeUnits units) {
        // The load is handed over as a callable so that it can be run again after a repair.
        return DownloadUtils::loadRepairingOnce(Repo::diarizer, folder, repairs,
            [&] { return DownloadUtils::loadModels(Repo::diarizer, files, folder, units, variant, progress); });
    };
    // The models are requested in two sets because a request carries a single compute-unit
    // setting: these three take all units, the filterbank below only the CPU.
    const auto core = request({std::string(names::segmentationFile), std::string(names::embeddingFile),
                                  std::string(names::pldaRhoFile)},
        platform::ComputeUnits::all);
    const auto& segmentation = take(core, names::segmentationFile, names::segmentation);
    // Frozen for inference: the embedding's convolutions are most of a run
    // (the segmentation's recurrent layers gain nothing from it).
    const auto embedding = take(core, names::embeddingFile, names::embedding).optimizedForInference();
    const auto& plda = take(core, names::pldaRhoFile, names::pldaRho);
    const auto fbankSet = request({std::string(names::fbankFile)}, platform::ComputeUnits::cpuOnly);
    const auto& fbank = take(fbankSet, names::fbankFile, names::fbank);
    auto psi = loadPldaPsi(folder);

    // Counted from the start of load(), so it includes any download and repair, not only the
    // preparation of the models.
    const double seconds = platform::secondsSince(started);
    logReady(seconds);
    return {segmentation, fbank, embedding, plda, std::move(psi), seconds};
}

std::vector<double> OfflineDiarizerModels::loadPldaPsi(const fs::path& directory)
{
    const std::string file(ModelNames::OfflineDiarizer::pldaParametersFile);
    // Tried in this order, and the first that exists wins. The directory may thus be the folder
    // holding the file or the parent of one of the named folders.
    const fs::path candidates[] = {
        directory / file,
        directory / "speaker-diarization" / file,
        directory / "speaker-diarization-coreml" / file,
        directory / "speaker-diarization-offline" / file,
    };
    const fs::path* found = nullptr;
    for (const auto& candidate : candidates) {
        if (fs::exists(candidate)) {
            found = &candidate;
            break;
        }
    }
    if (!found)
        throw OfflineDiarizationError::processingFailed("PLDA parameters file not found in " + directory.string());

    const auto json = platform::parseJson(platform::readFile(*found));
    const auto undecodable = [] { return OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters"); };
    // Each level is checked for presence and type before it is read, so a file of the wrong shape
    // ends in the decoding error rather than in one from the JSON library.
    if (!json.is_object() || !json.contains("tensors") || !json["tensors"].is_object())
        throw undecodable();
    const auto& tensors = json["tensors"];
    if (!tensors.contains("psi") || !tensors["psi"].is_object())
        throw undecodable();
    const auto& psi = tensors["psi"];
    if (!psi.contains("data_base64") || !psi["data_base64"].is_string())
        throw undecodable();
    const auto bytes = platform::decodeBase64IgnoringUnknown(psi["data_base64"].get_ref<const std::string&>());
    if (!bytes)
        throw undecodable();
    // Fewer than 4 bytes cannot hold one float, and this check keeps the result from being empty.
    if (bytes->size() < 4)
        throw OfflineDiarizationError::processingFailed("PLDA psi tensor is empty");
    // The division drops an incomplete last float: 10 bytes give 2 values and the last 2 bytes are
    // not read. Each float is widened to double without loss.
    std::vector<double> values(bytes->size() / 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = littleEndianFloat(bytes->data() + 4 * i);
    return values;
}

} // namespace zerrant
