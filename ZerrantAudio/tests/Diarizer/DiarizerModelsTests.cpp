/*
 * Exercises the download, loading and repair of the two chunked diarizer models against a test hub
 * that counts its requests. The fixture serves the pair, unsets the CI variable and records log
 * lines. Most tests then bring the cache folder into some state, such as empty, damaged,
 * incomplete or left by a crash, call downloadIfNeeded, and compare files, request counts and log.
 * Where the local copy has to be enough, a scoped hook refuses requests, so success cannot come
 * from the network. The last tests cover the choice of compute units and loading from given paths.
 */
#include "ZerrantAudio/Diarizer/Chunked/DiarizerModels.h"
#include "OfflineDiarizerHubTest.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Testing/ChunkedDiarizerTinyModels.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

using namespace zerrant;
namespace fs = std::filesystem;
namespace chunked = zerrant::testsupport::ChunkedDiarizerTinyModels;
using platform::LogLevel;
using platform::testsupport::ScopedEnvironment;

namespace {

const std::string kRepo = chunked::repositoryId;
// These relative paths serve both as file names in the repository and as places below the cache
// folder.
const std::string kSegmentationModule = "pyannote_segmentation.mlmodelc/model.pt";
const std::string kEmbeddingModule = "wespeaker_v2.mlmodelc/model.pt";

// One log record; the defaulted equality lets whole lists of lines be compared.
struct Line {
    LogLevel level;
    std::string category;
    std::string message;
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a Line when a comparison
// fails.
void PrintTo(const Line& line, std::ostream* out)
{
    *out << static_cast<int>(line.level) << " " << line.category << ": " << line.message;
}

// Every file below `folder` with its content.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    // Keyed by relative path, so two snapshots are equal only with the same files and the same
    // bytes. A folder that does not exist gives the same empty map as one without files.
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        files[fs::relative(entry.path(), folder).string()] = content.str();
    }
    return files;
}

// The chunked pair as the diarizer repository, and the lines of the model
// set and the download service.
class DiarizerModelSet : public testsupport::OfflineDiarizerHubTest {
protected:
    void SetUp() override
    {
        // The base has to set up first; whatever the hub serves under kRepo then gives way to the
        // chunked pair.
        OfflineDiarizerHubTest::SetUp();
        hub.remove(kRepo);
        chunked::serveRepository(hub);
    }

    std::vector<Line> linesOf(const std::string& category) const
    {
        // Copies are made under the lock, because the sink may be called from another thread.
        std::lock_guard lock(mutex);
        std::vector<Line> found;
        for (const auto& line : recorded)
            if (line.category == category)
                found.push_back(line);
        return found;
    }
    // Starts the log afresh in the middle of a test. The hub's request counts are not touched and
    // go on adding up.
    void forget()
    {
        std::lock_guard lock(mutex);
        recorded.clear();
        lines.clear();
    }

    // Declared before the sink that fills it, so it exists when the first record comes and is
    // destroyed only after the sink is gone.
    std::vector<Line> recorded;
    // Keeps level and category next to the message, and also feeds the inherited lines with the
    // bare text.
    platform::ScopedLogSink detailed{[this](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        recorded.push_back({record.level, record.category, record.message});
        lines.push_back(record.message);
    }};
    // Unset for each test, so a CI value of the machine cannot change the compute units chosen.
    ScopedEnvironment ci{"CI", std::nullopt};
};

} // namespace

TEST_F(DiarizerModelSet, AnEmptyCacheDownloadsOnceAndACompleteOneLoadsWithEveryRequestRefused)
{
    const auto models = DiarizerModels::downloadIfNeeded(repoFolder());
    // Exactly one request per file: the first load works, with no repair and no second fetch.
    for (const auto& file : {kSegmentationModule, kEmbeddingModule, std::string("pyannote_segmentation.mlmodelc/coremldata.bin"),
             std::string("wespeaker_v2.mlmodelc/coremldata.bin")})
        EXPECT_EQ(hub.fileRequests(kRepo, file), 1u) << file;
    EXPECT_EQ(models.segmentationModel.url(), repoFolder() / "pyannote_segmentation.mlmodelc");
    EXPECT_EQ(models.embeddingModel.url(), repoFolder() / "wespeaker_v2.mlmodelc");
    EXPECT_GT(models.compilationDuration, 0.0);
    EXPECT_EQ(linesOf("DiarizerModels"), (std::vector<Line>{{LogLevel::info, "DiarizerModels", "Checking for diarizer models..."}}));
    EXPECT_EQ(logged("First load failed"), 0u);

    forget();
    const auto before = hub.requestCount();
    // From here on a request would be refused and counted in asked, so the second call has to
    // manage with the cache alone.
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);
    // A trailing separator names the same cache folder.
    const auto again = DiarizerModels::downloadIfNeeded(repoFolder() / "");
    EXPECT_EQ(refuse->asked, 0);
    EXPECT_EQ(hub.requestCount(), before);
    EXPECT_EQ(again.segmentationModel.url(), repoFolder() / "pyannote_segmentation.mlmodelc");
    EXPECT_EQ(linesOf("DiarizerModels"), (std::vector<Line>{{LogLevel::info, "DiarizerModels", "Checking for diarizer models..."}}));
    EXPECT_EQ(logged("First load failed"), 0u);
}

TEST_F(DiarizerModelSet, ADamagedEmbeddingModelIsFetchedAgainExactlyOnce)
{
    DiarizerModels::downloadIfNeeded(repoFolder());
    // The file stays in place under its name, so a check for missing files would not notice; the
    // damage shows when the model is loaded.
    platform::writeFileAtomically(repoFolder() / kEmbeddingModule, std::string("not a module"));
    forget();
    const auto models = DiarizerModels::downloadIfNeeded(repoFolder());
    // One request comes from the first download and one from the repair.
    EXPECT_EQ(hub.fileRequests(kRepo, kEmbeddingModule), 2u);
    EXPECT_EQ(hub.fileRequests(kRepo, kSegmentationModule), 2u); // the whole folder went
    EXPECT_EQ(models.embeddingModel.url(), repoFolder() / "wespeaker_v2.mlmodelc");

    const auto recovery = linesOf("DownloadUtils");
    const auto at = [&](const std::string& prefix) {
        return std::find_if(recovery.begin(), recovery.end(), [&](const Line& l) { return l.message.starts_with(prefix); });
    };
    // Asserted before the dereference below, as the lambda returns the end iterator when no line
    // matches.
    ASSERT_NE(at("First load failed: "), recovery.end());
    EXPECT_EQ(at("First load failed: ")->level, LogLevel::warning);
    ASSERT_NE(at("Deleting cache and re-downloading…"), recovery.end());
    EXPECT_EQ(*at("Deleting cache and re-downloading…"), (Line{LogLevel::info, "DownloadUtils", "Deleting cache and re-downloading…"}));
    ASSERT_NE(at("Successfully deleted"), recovery.end());
    EXPECT_EQ(at("Successfully deleted")->message, "Successfully deleted corrupted cache at " + repoFolder().string());
    // Both iterators point into recovery, so this compares positions in the log: the failure comes
    // before the deletion.
    EXPECT_LT(at("First load failed: "), at("Deleting cache"));
    EXPECT_EQ(logged("First load failed"), 1u);
}

TEST_F(DiarizerModelSet, ADamagedFolderWhoseFreshCopyNeverArrivesComesBackAsItWas)
{
    // Models placed by hand, one of them damaged, beside a file of the user's.
    DiarizerModels::downloadIfNeeded(repoFolder());
    platform::writeFileAtomically(repoFolder() / kEmbeddingModule, std::string("not a module"));
    platform::writeFileAtomically(repoFolder() / "notes.txt", std::string("placed by hand"));
    // Taken after the damage, so the folder coming back as it was includes the broken module and
    // notes.txt.
    const auto before = snapshot(repoFolder());

    struct Case {
        const char* name;
        bool refuseEveryRequest;
    };
    // The order matters: the second case takes the module off the hub for good. It can share the
    // cache with the first because that one must leave the folder unchanged.
    for (const auto& c : {Case{"the Hub refuses every request", true}, Case{"the repository lacks the damaged file", false}}) {
        SCOPED_TRACE(c.name);
        if (!c.refuseEveryRequest)
            hub.remove(kRepo, kEmbeddingModule);
        const auto repairs = logged("Deleting cache and re-downloading…");
        {
            auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
            // Optional, so the hook is in place only for the case that needs it and is gone at the
            // end of the block.
            std::optional<platform::testsupport::ScopedRequestHook> scope;
            if (c.refuseEveryRequest)
                scope.emplace(refuse);
            EXPECT_ANY_THROW(DiarizerModels::downloadIfNeeded(repoFolder()));
        }
        EXPECT_EQ(logged("Deleting cache and re-downloading…"), repairs + 1);
        EXPECT_EQ(snapshot(repoFolder()), before);
        EXPECT_FALSE(fs::exists(fs::path(repoFolder().string() + ".repairing")));
        EXPECT_GE(logged("No fresh copy arrived: kept the models at " + repoFolder().string()), 1u);
    }
}

TEST_F(DiarizerModelSet, ModelsARepairSetAsideBeforeACrashComeBack)
{
    DiarizerModels::downloadIfNeeded(repoFolder());
    platform::writeFileAtomically(repoFolder() / "notes.txt", std::string("placed by hand"));
    const auto before = snapshot(repoFolder());
    // Builds the state of a repair cut short: the whole old folder under the .repairing name, and
    // in its place a new one with a single half-written module.
    const fs::path aside = repoFolder().string() + ".repairing";
    fs::rename(repoFolder(), aside);
    fs::create_directories((repoFolder() / kSegmentationModule).parent_path());
    platform::writeFileAtomically(repoFolder() / kSegmentationModule, std::string("half a download"));

    // With requests refused, the folder set aside is the only place the models can come from.
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);
    EXPECT_NO_THROW(DiarizerModels::downloadIfNeeded(repoFolder()));
    // The user's file is back too, and the half download is gone.
    EXPECT_EQ(snapshot(repoFolder()), before);
    EXPECT_FALSE(fs::exists(aside));
}

// What a repair set aside comes back only when the copy in place does not
// load; what it discarded never comes back.
TEST_F(DiarizerModelSet, ARepairsLeftoversNeverReplaceACopyThatLoads)
{
    DiarizerModels::downloadIfNeeded(repoFolder());
    const auto good = snapshot(repoFolder());
    struct Row {
        const char* label;
        const char* leftover;
    };
    for (const auto& row : {Row{"the models a repair set aside, damaged", ".repairing"},
             Row{"the models a repair discarded, its removal cut short", ".discarded"}}) {
        SCOPED_TRACE(row.label);
        const fs::path left = repoFolder().string() + row.leftover;
        // The leftover starts as a copy of the good folder and is then damaged: if it took the
        // place of the live one, the snapshot below would differ.
        fs::copy(repoFolder(), left, fs::copy_options::recursive);
        platform::writeFileAtomically(left / kEmbeddingModule, std::string("not a module"));
        forget();
        auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
        platform::testsupport::ScopedRequestHook scope(refuse);
        EXPECT_NO_THROW(DiarizerModels::downloadIfNeeded(repoFolder()));
        EXPECT_EQ(snapshot(repoFolder()), good);
        EXPECT_FALSE(fs::exists(left));
        EXPECT_FALSE(fs::exists(repoFolder().string() + ".discarded"));
    }

    // A repair that succeeds leaves neither name behind.
    platform::writeFileAtomically(repoFolder() / kEmbeddingModule, std::string("not a module"));
    forget();
    // The hook went out of scope with the loop, so this repair can reach the hub. It brings the
    // same bytes again, hence the equal snapshot.
    DiarizerModels::downloadIfNeeded(repoFolder());
    EXPECT_EQ(snapshot(repoFolder()), good);
    EXPECT_FALSE(fs::exists(repoFolder().string() + ".repairing"));
    EXPECT_FALSE(fs::exists(repoFolder().string() + ".discarded"));
}

TEST_F(DiarizerModelSet, ARefusedOrCancelledDownloadLeavesTheCacheAsItWas)
{
    // A cache holding the segmentation model only, so a download is due.
    DiarizerModels::downloadIfNeeded(repoFolder());
    // The model folder is missing, not damaged: the call has to download but has no reason to
    // discard what is there.
    fs::remove_all(repoFolder() / "wespeaker_v2.mlmodelc");
    platform::writeFileAtomically(repoFolder() / "sentinel", std::string("kept"));
    const auto before = snapshot(repoFolder());

    {
        auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
        platform::testsupport::ScopedRequestHook scope(refuse);
        EXPECT_ANY_THROW(DiarizerModels::downloadIfNeeded(repoFolder()));
        // Makes sure the call got as far as a request and did not fail earlier.
        EXPECT_GT(refuse->asked, 0);
    }
    EXPECT_EQ(snapshot(repoFolder()), before);
    // A refused download is not taken for a damaged cache, so nothing is deleted.
    EXPECT_EQ(logged("Deleting cache"), 0u);

    hub.holdFile(kRepo, kEmbeddingModule);
    platform::Task task([&] { DiarizerModels::downloadIfNeeded(repoFolder()); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (hub.fileRequests(kRepo, kEmbeddingModule) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);
    // What was there stays; only what arrived before the hold is new.
    auto after = snapshot(repoFolder());
    // Runs over the earlier files only, as extra ones are allowed.
    for (const auto& [path, content] : before) {
        ASSERT_TRUE(after.contains(path)) << path;
        EXPECT_EQ(after[path], content) << path;
    }
    EXPECT_FALSE(fs::exists(repoFolder() / kEmbeddingModule));
    EXPECT_EQ(hub.fileRequests(kRepo, kEmbeddingModule), 1u);
    EXPECT_EQ(logged("Deleting cache"), 0u);
}

TEST_F(DiarizerModelSet, ARepositoryLackingAModelFailsAfterExactlyOneRedownload)
{
    hub.remove(kRepo, "wespeaker_v2.mlmodelc");
    const auto error = platform::testsupport::thrownError<DownloadUtils::HuggingFaceDownloadError>([&] { DiarizerModels::downloadIfNeeded(repoFolder()); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(std::string(error->what()).starts_with("Model file not found: ")) << error->what();
    // One request for the first attempt and one for the single redownload; when that fails too,
    // the error goes to the caller.
    EXPECT_EQ(hub.fileRequests(kRepo, kSegmentationModule), 2u);
    EXPECT_EQ(logged("First load failed: Model file not found: "), 1u);
    EXPECT_EQ(logged("Deleting cache and re-downloading…"), 1u);
}

TEST_F(DiarizerModelSet, ComputeUnitsFollowTheCIVariable)
{
    platform::testsupport::TemporaryFolder local;
    chunked::writeRepository(local.path());
    struct Case {
        std::optional<std::string> ci;
        platform::ComputeUnits units;
    };
    // Being set is what counts, not the value: an empty CI restricts the units just like true.
    const Case cases[] = {
        {std::nullopt, platform::ComputeUnits::all},
        {"true", platform::ComputeUnits::cpuAndNeuralEngine},
        {"", platform::ComputeUnits::cpuAndNeuralEngine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ci ? "CI=" + *c.ci : "CI unset");
        // Overrides the fixture's unset CI for one round only.
        ScopedEnvironment variable("CI", c.ci);
        const auto configuration = DiarizerModels::defaultConfiguration();
        EXPECT_EQ(configuration.computeUnits, c.units);
        EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);

        const auto loaded = DiarizerModels::load(local / "pyannote_segmentation.mlmodelc", local / "wespeaker_v2.mlmodelc");
        EXPECT_EQ(loaded.segmentationModel.configuration().computeUnits, c.units);
        EXPECT_EQ(loaded.embeddingModel.configuration().computeUnits, c.units);
        // The first round downloads and the later ones find the cache filled, so the units are
        // checked on both ways in.
        const auto fetched = DiarizerModels::downloadIfNeeded(repoFolder());
        EXPECT_EQ(fetched.segmentationModel.configuration().computeUnits, c.units);
        EXPECT_EQ(fetched.embeddingModel.configuration().computeUnits, c.units);
    }
    // A given configuration wins over the environment.
    const auto cpu = DiarizerModels::load(local / "pyannote_segmentation.mlmodelc", local / "wespeaker_v2.mlmodelc",
        platform::ModelConfiguration{platform::ComputeUnits::cpuOnly, false});
    // cpuOnly is neither of the environment's two results, so it can only come from the argument.
    EXPECT_EQ(cpu.embeddingModel.configuration().computeUnits, platform::ComputeUnits::cpuOnly);
}

TEST_F(DiarizerModelSet, LoadingAMissingLocalModelPassesTheRuntimeErrorOn)
{
    platform::testsupport::TemporaryFolder local;
    chunked::writeEmbedding(local.path());
    forget();
    EXPECT_THROW(DiarizerModels::load(local / "absent.mlmodelc", local / "wespeaker_v2.mlmodelc"), platform::ModelError);
    // The line is logged before loading starts, so it is there although the load fails.
    EXPECT_EQ(linesOf("DiarizerModels"), (std::vector<Line>{{LogLevel::info, "DiarizerModels", "Loading predownloaded models"}}));
    // Even on failure a local load does not turn to the hub.
    EXPECT_EQ(hub.requestCount(), 0u);
}
