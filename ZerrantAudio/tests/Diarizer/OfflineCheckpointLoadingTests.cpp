#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerManager.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerModels.h"
#include "OfflineDiarizerHubTest.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>

using namespace zerrant;
namespace fs = std::filesystem;
namespace diarizerTiny = zerrant::testsupport::OfflineDiarizerTinyModels;
using platform::testsupport::DiarizerCheckpointFiles;
using platform::testsupport::ScopedEnvironment;

namespace {

const std::string kPublic = OfflineDiarizerCheckpoints::repository;

// The loopback Hub as the registry serves the public checkpoints' repository
// and, in the registry's diarizer repository, only folders of another
// runtime (descriptions without model.pt), as the real registry does.
class OfflineCheckpointLoading : public testsupport::OfflineDiarizerHubTest {
protected:
    void SetUp() override
    {
        OfflineDiarizerHubTest::SetUp();
        hub.remove(diarizerTiny::repositoryId);
        hub.addFolder(kPublic, DiarizerCheckpointFiles::repository());
        for (const char* folder : {"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc"})
            hub.add(diarizerTiny::repositoryId, std::string(folder) + "/coremldata.bin", "{}");
    }
    void TearDown() override
    {
        OfflineDiarizerHubTest::TearDown();
        platform::HubClient::setTokenSource({});
        fs::remove_all(OfflineDiarizerCheckpoints::localFolder());
    }

    // The bearer headers the Hub was sent, in order.
    std::vector<std::string> authorizations() const
    {
        std::vector<std::string> values;
        for (const auto& request : hub.requests())
            if (const auto value = request.headers.value("Authorization"))
                values.push_back(*value);
        return values;
    }
    bool loggedAnywhere(const std::string& needle) const
    {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(needle) != std::string::npos; });
    }
    std::string failureText()
    {
        try {
            OfflineDiarizerModels::load(models.path());
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.kind(), OfflineDiarizationErrorKind::modelNotLoaded);
            return error.what();
        }
        return "no OfflineDiarizationError";
    }
};

} // namespace

TEST_F(OfflineCheckpointLoading, ComputesTheModelsFromThePublicCheckpointsDownloadedOnceIntoTheHubCache)
{
    ScopedEnvironment token{"HF_TOKEN", "hf_environment"};
    const auto loaded = OfflineDiarizerModels::load(models.path());
    for (const auto& path : platform::DiarizerCheckpoint::Files::repositoryPaths())
        EXPECT_EQ(hub.fileRequests(kPublic, path), 1u) << path;
    // Nothing of the other runtime's folders is fetched.
    EXPECT_EQ(hub.fileRequests(diarizerTiny::repositoryId, "Segmentation.mlmodelc/coremldata.bin"), 0u);
    const auto folder = OfflineDiarizerCheckpoints::localFolder();
    EXPECT_TRUE(OfflineDiarizerCheckpoints::cached());
    EXPECT_EQ(loaded.segmentationModel.url(), folder / "segmentation" / "pytorch_model.bin");
    EXPECT_EQ(loaded.fbankModel.configuration().computeUnits, platform::ComputeUnits::cpuOnly);
    const auto psi = DiarizerCheckpointFiles::expectedDoubles("plda.psi");
    ASSERT_EQ(loaded.pldaPsi.size(), psi.size());
    for (size_t i = 0; i < psi.size(); ++i)
        EXPECT_NEAR(loaded.pldaPsi[i], psi[i], 1e-9 * psi[i]);
    EXPECT_FALSE(authorizations().empty());
    for (const auto& value : authorizations())
        EXPECT_EQ(value, "Bearer hf_environment");
    EXPECT_FALSE(loggedAnywhere("hf_environment"));

    // The copy in the cache needs no network.
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);
    OfflineDiarizerModels::load(models.path());
    EXPECT_EQ(refuse->asked, 0);
}

TEST_F(OfflineCheckpointLoading, TheOfflineDiarizerRunsUnchangedOnTheComputedModels)
{
    OfflineDiarizerManager manager;
    manager.prepareModels(models.path());
    ASSERT_TRUE(manager.models());
    EXPECT_TRUE(loggedAnywhere("Segmentation model prewarmed in "));
    EXPECT_TRUE(loggedAnywhere("Embedding stack prewarmed in "));
    // Random weights say nothing of who speaks (these lean to speech): what
    // counts is that every stage takes what the one before gives, through
    // embeddings and clustering to segments.
    const auto result = manager.process(diarizerTiny::twoSpeakerRecording());
    ASSERT_FALSE(result.segments.empty());
    for (const auto& segment : result.segments) {
        EXPECT_GE(segment.startTimeSeconds, 0.0F);
        EXPECT_LT(segment.startTimeSeconds, segment.endTimeSeconds);
    }
}

TEST_F(OfflineCheckpointLoading, AGatedRepositorySaysWhatToDoAndIsNotRetried)
{
    // The Hub lists a gated repository to anyone and refuses its files; an
    // older answer refused the listing too.
    struct Row {
        const char* label;
        int listing;
        int files;
        bool token;
    };
    const Row rows[] = {
        {"listing refused, no token", 401, 200, false},
        {"listing refused, token refused", 403, 200, true},
        {"files refused, no token", 200, 401, false},
        {"files refused, token refused", 200, 403, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(OfflineDiarizerCheckpoints::localFolder());
        hub.setListingStatus(row.listing);
        hub.setFileStatus(row.files);
        platform::HubClient::setTokenSource(
            row.token ? platform::HubClient::TokenSource([] { return std::optional<std::string>("hf_from_the_secret_store"); })
                      : platform::HubClient::TokenSource(),
            "the secret store under service example.service, account example-account");
        const auto text = failureText();
        const auto token = row.token ? OfflineDiarizerCheckpoints::Token::sent : OfflineDiarizerCheckpoints::Token::none;
        EXPECT_NE(text.find(OfflineDiarizerCheckpoints::accessText(token)), std::string::npos) << text;
        EXPECT_NE(text.find(row.token ? "the Hub refused the access token given" : "no access token was given"), std::string::npos)
            << text;
        EXPECT_NE(text.find("accept the conditions of the repository"), std::string::npos) << text;
        EXPECT_NE(text.find(hub.baseUrl() + "/" + kPublic), std::string::npos) << text;
        EXPECT_NE(text.find("HF_TOKEN or in the secret store under service example.service, account example-account"), std::string::npos)
            << text;
        EXPECT_FALSE(loggedAnywhere("hf_from_the_secret_store"));
        EXPECT_FALSE(loggedAnywhere("Deleting cache"));
        if (row.token) {
            // The secret store's token went to the Hub alone, as a bearer token.
            const auto sent = authorizations();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back(), "Bearer hf_from_the_secret_store");
        }
        // The manager passes it on as it is: no purge, no fallback.
        OfflineDiarizerManager manager;
        try {
            manager.prepareModels(models.path());
            ADD_FAILURE() << "prepared";
        } catch (const OfflineDiarizationError& error) {
            EXPECT_NE(std::string(error.what()).find("accept the conditions"), std::string::npos);
        }
        EXPECT_FALSE(loggedAnywhere("Attempting fallback download and compilation"));
    }
}

// A token is sent only where the network cannot read it: the advice says
// when it was held back.
TEST_F(OfflineCheckpointLoading, TheAdviceSaysWhenTheTokenWasHeldBack)
{
    const auto held = OfflineDiarizerCheckpoints::accessText(OfflineDiarizerCheckpoints::Token::heldBack);
    EXPECT_NE(held.find("the access token was not sent: it goes only to the Hub's own address over https, and "
                  + ModelRegistry::baseURL() + " is not that"),
        std::string::npos) << held;
    EXPECT_EQ(held.find("refused the access token"), std::string::npos) << held;
}

// A user without network fills the Hub cache by hand (README). A file the
// readers refuse is the only one repaired: a fresh copy is fetched, and only
// once it has arrived does the refused one move aside; without one, all
// four stay as they are and the message names the file and why.
TEST_F(OfflineCheckpointLoading, AHandPlacedCopyKeepsItsFilesAndOnlyARefusedOneMovesAsideForAFreshCopy)
{
    const auto folder = OfflineDiarizerCheckpoints::localFolder();
    DiarizerCheckpointFiles::writeRepository(folder);
    const auto plda = folder / "plda" / "plda.npz";
    const std::string truncated = platform::readFile(plda).substr(0, 1000);
    platform::writeFileAtomically(plda, truncated);
    std::map<std::string, std::string> others;
    for (const auto& path : platform::DiarizerCheckpoint::Files::repositoryPaths())
        if (path != "plda/plda.npz")
            others[path] = platform::readFile(folder / path);
    const auto unchanged = [&] {
        for (const auto& [path, bytes] : others)
            EXPECT_EQ(platform::readFile(folder / path), bytes) << path;
    };

    struct Row {
        const char* label;
        bool network;
        int files;
        const char* why;
    };
    const Row rows[] = {
        {"no network", false, 200, "no fresh copy of it could be fetched"},
        {"the Hub refuses the file", true, 403, "no access token was given"},
        {"the Hub fails", true, 500, "the Hub answered 500"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        hub.setFileStatus(row.files);
        auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
        std::optional<platform::testsupport::ScopedRequestHook> offline;
        if (!row.network)
            offline.emplace(refuse);
        const auto text = failureText();
        EXPECT_NE(text.find("the speaker model file " + plda.string() + " was refused (The file " + plda.string()
                      + " is not a zip archive (no end of central directory))"),
            std::string::npos) << text;
        EXPECT_NE(text.find(row.why), std::string::npos) << text;
        EXPECT_NE(text.find("the file is kept as it is"), std::string::npos) << text;
        EXPECT_EQ(platform::readFile(plda), truncated);
        EXPECT_FALSE(fs::exists(folder / "plda" / "plda.npz.refused"));
        EXPECT_FALSE(fs::exists(folder / "plda" / "plda.npz.download"));
        unchanged();
    }

    // With the Hub answering: the one file comes again, the refused copy
    // moves aside, and nothing else is fetched or changed.
    hub.setFileStatus(200);
    const auto loaded = OfflineDiarizerModels::load(models.path());
    EXPECT_EQ(loaded.segmentationModel.url(), folder / "segmentation" / "pytorch_model.bin");
    EXPECT_EQ(platform::readFile(folder / "plda" / "plda.npz.refused"), truncated);
    EXPECT_EQ(platform::readFile(plda), platform::readFile(DiarizerCheckpointFiles::repository() / "plda" / "plda.npz"));
    unchanged();
    for (const auto& [path, bytes] : others)
        EXPECT_EQ(hub.fileRequests(kPublic, path), 0u) << path;
    EXPECT_TRUE(loggedAnywhere("Moved the refused " + plda.string() + " aside to " + plda.string() + ".refused"));
}

TEST_F(OfflineCheckpointLoading, ADamagedCopyIsFetchedAgainOnce)
{
    OfflineDiarizerModels::load(models.path());
    const auto embedding = OfflineDiarizerCheckpoints::localFolder() / "embedding" / "pytorch_model.bin";
    platform::writeFileAtomically(embedding, std::string("not a checkpoint"));
    OfflineDiarizerModels::load(models.path());
    EXPECT_EQ(hub.fileRequests(kPublic, "embedding/pytorch_model.bin"), 2u);
    EXPECT_TRUE(loggedAnywhere("First load failed: "));

    platform::writeFileAtomically(embedding, std::string("not a checkpoint"));
    DownloadUtils::RepairAllowance spent{0};
    EXPECT_THROW(OfflineDiarizerModels::load(models.path(), {}, &spent), platform::ModelError);
    EXPECT_EQ(hub.fileRequests(kPublic, "embedding/pytorch_model.bin"), 2u);
}

TEST_F(OfflineCheckpointLoading, TheProjectsOwnFoldersStayFirstWhereTheCacheHoldsThemOrTheRegistryServesThem)
{
    // A registry serving runnable folders: those, as before.
    hub.remove(diarizerTiny::repositoryId);
    diarizerTiny::serveRepository(hub);
    const auto served = OfflineDiarizerModels::load(models.path());
    EXPECT_EQ(served.segmentationModel.url().filename(), "Segmentation.mlmodelc");
    EXPECT_EQ(hub.fileRequests(kPublic, "segmentation/pytorch_model.bin"), 0u);

    // Folders in the cache: no listing at all, even with checkpoints cached.
    OfflineDiarizerCheckpoints::download();
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);
    const auto cached = OfflineDiarizerModels::load(models.path());
    EXPECT_EQ(cached.segmentationModel.url().filename(), "Segmentation.mlmodelc");
    EXPECT_EQ(refuse->asked, 0);
}
