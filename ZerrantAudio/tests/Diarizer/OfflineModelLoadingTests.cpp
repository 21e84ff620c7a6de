/*
 * Covers loading the offline diarizer's models without a manager: the first download, the warm
 * cache, the single repair of a damaged file, cancellation in mid-download, and the decoding of
 * the psi values from the PLDA parameters. The loading tests use the loopback hub and judge by its
 * request counts and the captured log. The psi test needs only a folder, into which it writes
 * small parameter files.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerModels.h"
#include "OfflineDiarizerHubTest.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <regex>

using namespace zerrant;
namespace fs = std::filesystem;
namespace diarizerTiny = zerrant::testsupport::OfflineDiarizerTinyModels;
using platform::testsupport::ScopedEnvironment;

namespace {

const std::string kOfflineRepo = diarizerTiny::repositoryId;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class OfflineModelLoading : public testsupport::OfflineDiarizerHubTest { };

} // namespace

TEST_F(OfflineModelLoading, DownloadsOnceThenLoadsFromTheCacheWithoutTheNetwork)
{
    const auto loaded = OfflineDiarizerModels::load(models.path());
    for (const char* file : {"Segmentation.mlmodelc/model.pt", "FBank.mlmodelc/model.pt", "Embedding.mlmodelc/model.pt",
             "PldaRho.mlmodelc/coremldata.bin", "plda-parameters.json"})
        EXPECT_EQ(hub.fileRequests(kOfflineRepo, file), 1u) << file;
    // logged() returns a count, used here and below as "at least one" or "none".
    EXPECT_FALSE(logged("First load failed"));
    EXPECT_EQ(loaded.pldaPsi, std::vector<double>(128, 1.0));
    // The filter bank model is kept on the CPU while the others may use any compute unit, and the
    // log line matched below reports the same split.
    EXPECT_EQ(loaded.fbankModel.configuration().computeUnits, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(loaded.segmentationModel.configuration().computeUnits, platform::ComputeUnits::all);
    EXPECT_EQ(loaded.pldaRhoModel.configuration().computeUnits, platform::ComputeUnits::all);
    EXPECT_GT(loaded.compilationDuration, 0.0);
    EXPECT_TRUE(logged("Loading offline diarization models from " + models.path().string()));
    {
        // The log sink appends under this mutex. logged() takes it too and it is not recursive, so
        // calling logged() inside this block would deadlock.
        std::lock_guard lock(mutex);
        // Matched as a pattern because the compile time differs from run to run; three decimals
        // are required.
        const std::regex ready(R"(Offline diarization models ready \(compile: \d+\.\d{3}s, computeUnits: )"
                               R"(segmentation/embedding/plda=\.all, fbank=\.cpuOnly\))");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, ready); }));
    }

    // A warm cache: nothing is asked of the network, however it would answer.
    const auto before = hub.requestCount();
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);
    OfflineDiarizerModels::load(models.path());
    // Both counters are needed: the hub's shows that nothing arrived, the hook's that nothing was
    // even attempted.
    EXPECT_EQ(hub.requestCount(), before);
    EXPECT_EQ(refuse->asked, 0);
}

TEST_F(OfflineModelLoading, ADamagedModelIsFetchedExactlyOnceMore)
{
    OfflineDiarizerModels::load(models.path());
    platform::writeFileAtomically(repoFolder() / "Embedding.mlmodelc" / "model.pt", std::string("not a module"));
    // Drops the lines of the first load, so the checks below can only be met by the second.
    lines.clear();
    const auto loaded = OfflineDiarizerModels::load(models.path());
    // One request from the first load plus one from the repair.
    EXPECT_EQ(hub.fileRequests(kOfflineRepo, "Embedding.mlmodelc/model.pt"), 2u);
    EXPECT_TRUE(logged("First load failed: "));
    EXPECT_TRUE(logged("Deleting cache and re-downloading…"));
    EXPECT_TRUE(logged("Successfully deleted corrupted cache at " + repoFolder().string()));
    EXPECT_EQ(loaded.pldaPsi.size(), 128u);

    // With the preparation's one repair spent, the damage is reported instead.
    platform::writeFileAtomically(repoFolder() / "Embedding.mlmodelc" / "model.pt", std::string("not a module"));
    // An allowance of zero stands for a repair already used up by the caller. The load must then
    // pass the model error on, and the request count below stays at 2.
    DownloadUtils::RepairAllowance spent{0};
    EXPECT_THROW(OfflineDiarizerModels::load(models.path(), {}, &spent), platform::ModelError);
    EXPECT_EQ(hub.fileRequests(kOfflineRepo, "Embedding.mlmodelc/model.pt"), 2u);
}

TEST_F(OfflineModelLoading, ACancelledDownloadIsNeitherPurgedNorRetried)
{
    std::atomic<platform::Task*> self{nullptr};
    std::atomic<bool> cancelled{false};
    platform::Task task([&] {
        OfflineDiarizerModels::load(models.path(), [&](const DownloadUtils::DownloadProgress& progress) {
            // Waits for at least one finished file, so there is something on disk to keep, and the
            // flag limits the cancelling to one call.
            if (progress.phase.kind == DownloadUtils::DownloadPhase::Kind::downloading && progress.phase.completedFiles >= 1 && !cancelled) {
                while (!self.load())
                    std::this_thread::yield();
                cancelled = true;
                self.load()->cancel();
            }
        });
    });
    // Publishes the task's address; the progress handler spins until it is set, since the download
    // may begin before this line.
    self = &task;
    EXPECT_THROW(task.wait(), platform::CancellationError);
    // Confirms that the cancellation came from the handler, in the middle of the download.
    EXPECT_TRUE(cancelled);
    // No second attempt: nothing was asked for twice.
    const auto all = hub.requests();
    // Compares every request with all the others by path, so a retry of any file is found without
    // listing the files here.
    for (const auto& request : all)
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == request.path; }), 1) << request.path;
    EXPECT_FALSE(logged("Deleting cache"));
    EXPECT_TRUE(fs::exists(repoFolder())); // what arrived stays
}

TEST(OfflineModelPsi, FileSearchAndDecoding)
{
    platform::testsupport::TemporaryFolder folder;
    // The value is pasted into the JSON as it is, so callers supply their own quotes. That lets a
    // later case put a bare number where a string belongs.
    auto write = [&](const fs::path& at, const std::string& base64) {
        fs::create_directories(at);
        platform::writeFileAtomically(at / "plda-parameters.json", R"({"tensors": {"psi": {"data_base64": )" + base64 + "}}}");
    };
    // Catches only the diarizer's error, and "no error" makes an unexpected success visible in the
    // comparison.
    auto failure = [&] {
        try {
            OfflineDiarizerModels::loadPldaPsi(folder.path());
        } catch (const OfflineDiarizationError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(failure(), "Processing failed: PLDA parameters file not found in " + folder.path().string());

    // 1.0 and -2.0 as little-endian float32, then two stray bytes.
    write(folder / "speaker-diarization-offline", "\"AACAPwAAAMAAAA==\"");
    // Ten bytes hold two whole 4-byte floats; the incomplete tail is dropped and not treated as an
    // error.
    EXPECT_EQ(OfflineDiarizerModels::loadPldaPsi(folder.path()), (std::vector<double>{1.0, -2.0}));
    // The doubled backslash reaches the file as a JSON escape, so the parsed string has a line
    // break and a space inside the base64.
    write(folder / "speaker-diarization", "\"AACAPwAA\\n AMA=\"");
    EXPECT_EQ(OfflineDiarizerModels::loadPldaPsi(folder.path()), (std::vector<double>{1.0, -2.0}));
    write(folder.path(), "\"AACAPw==\""); // the top level comes first
    EXPECT_EQ(OfflineDiarizerModels::loadPldaPsi(folder.path()), (std::vector<double>{1.0}));

    // Four base64 characters give three bytes, less than one float, so the tensor counts as empty.
    // Five characters are no valid base64 length, and a number is no string, so both are decoding
    // failures.
    const std::pair<std::string, std::string> refused[] = {
        {"\"AAAA\"", "Processing failed: PLDA psi tensor is empty"},
        {"\"\"", "Processing failed: PLDA psi tensor is empty"},
        {"3", "Processing failed: Failed to decode PLDA psi parameters"},
        {"\"AAAAA\"", "Processing failed: Failed to decode PLDA psi parameters"},
    };
    for (const auto& [base64, text] : refused) {
        // Overwrites the top-level file while valid ones remain in the subfolders: a bad file
        // found first is an error, not a reason to search on.
        write(folder.path(), base64);
        EXPECT_EQ(failure(), text) << base64;
    }
    // A missing psi entry gives the same text as one that cannot be decoded.
    platform::writeFileAtomically(folder / "plda-parameters.json", R"({"tensors": {}})");
    EXPECT_EQ(failure(), "Processing failed: Failed to decode PLDA psi parameters");
    platform::writeFileAtomically(folder / "plda-parameters.json", "not json");
    // Malformed JSON keeps its own error type, which failure() does not catch, so it is checked
    // directly.
    EXPECT_THROW(OfflineDiarizerModels::loadPldaPsi(folder.path()), platform::JsonError);
}
