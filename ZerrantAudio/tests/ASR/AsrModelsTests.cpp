/*
 * Exercises the download, loading, validation and repair of the Parakeet model sets with tiny
 * models and a hub on the loopback interface. Each test serves the repositories it needs, calls
 * AsrModels, and then looks at three traces: the files on disk, the requests that the hub counted
 * and the lines that were logged. Counters and log lines add up over a test, so a step that checks
 * them first calls forget() or notes the count before. RefuseEveryRequest proves that a step works
 * offline, because any attempt is counted and turned down.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrModelFiles.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace modelSetTiny = testsupport::ParakeetModelSetTinyModels;
using platform::ComputeUnits;
using platform::LogLevel;
using platform::ModelConfiguration;
using platform::testsupport::ScopedEnvironment;

// The position in the array is the token id, so this gives the ids 0 to 2. The word marks are
// still there after loading.
const std::string kServedParakeetVocabulary = R"(["<unk>", "▁hello", "▁world"])";

using ModelSetLine = platform::testsupport::RecordedLog::Line;

// Path and size of every file below `folder`.
std::map<std::string, uintmax_t> modelFolderFiles(const fs::path& folder)
{
    // Directories are entered with size 0, so an added or lost empty folder shows as well. Two
    // snapshots compare paths and sizes, not contents. A missing folder gives an empty map.
    std::map<std::string, uintmax_t> files;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

// The Parakeet repositories on a loopback hub, an empty models root, no
// registry token and no CI variable; every log line is kept.
class ParakeetModelSet : public ::testing::Test, public platform::testsupport::RecordedLog {
protected:
    // The base URL is static state of ModelRegistry, shared by the whole process. It has to be set
    // before the first download, or requests would leave for the real registry.
    void SetUp() override { ModelRegistry::setBaseURL(hub.baseUrl()); }
    // Runs before the members are destroyed, so the registry does not keep the address of a hub
    // that is gone.
    void TearDown() override { ModelRegistry::setBaseURL(std::nullopt); }

    void serve(AsrModelVersion version) { modelSetTiny::serveRepository(hub, version, {kServedParakeetVocabulary}); }
    // AsrModels works in a folder with the version's name beside the directory it is given.
    // Passing this path therefore names the cache folder itself.
    fs::path folderOf(AsrModelVersion version) const { return models.path() / folderName(version); }
    size_t fileRequests(AsrModelVersion version, const std::string& path) const
    {
        return hub.fileRequests(modelSetTiny::repositoryId(version), path);
    }

    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder models;
    // The variables are cleared for the duration of a test, so that tokens or a CI setting of the
    // machine cannot change requests or default units.
    ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    ScopedEnvironment ci{"CI", std::nullopt};
};

// A first download requests each model once and reports them in load order; a second one finds
// everything present and sends nothing. ctcZhCn is left out because download() refuses it, and
// tdtCtc110m has three models because its encoder is part of the preprocessor.
TEST_F(ParakeetModelSet, DownloadFetchesEachVersionInLoadOrderAndThenKeepsWhatIsThere)
{
    const struct {
        AsrModelVersion version;
        std::vector<std::string> order;
    } cases[] = {
        {AsrModelVersion::v2, {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
        {AsrModelVersion::v3, {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}},
        {AsrModelVersion::tdtCtc110m, {"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
        {AsrModelVersion::tdtJa, {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.version)));
        serve(c.version);
        forget();
        std::vector<std::string> compiled;
        const auto progress = [&](const DownloadUtils::DownloadProgress& report) {
            // Reports with an empty model name carry no stage, so they are skipped to leave one
            // entry per model.
            if (report.phase.kind == DownloadUtils::DownloadPhase::Kind::compiling && !report.phase.modelName.empty())
                compiled.push_back(report.phase.modelName);
        };
        const fs::path target = folderOf(c.version);
        EXPECT_EQ(AsrModels::download(target, false, c.version, ParakeetEncoderPrecision::int8, progress), target);
        EXPECT_EQ(compiled, c.order);
        for (const auto& name : c.order)
            EXPECT_EQ(fileRequests(c.version, name + "/model.pt"), 1u) << name;
        EXPECT_TRUE(fs::exists(target / (c.version == AsrModelVersion::tdtJa ? "vocab.json" : "parakeet_vocab.json")));
        EXPECT_EQ(messagesOf("AsrModels"),
            (std::vector<std::string>{"Downloading ASR models to: " + target.string(), "Successfully downloaded ASR models"}));

        // Both the log and the collected names must be emptied here, otherwise the entries of the
        // first download would hide whether the second one did any work.
        forget();
        compiled.clear();
        const auto before = hub.requestCount();
        EXPECT_EQ(AsrModels::download(target, false, c.version, ParakeetEncoderPrecision::int8, progress), target);
        EXPECT_EQ(hub.requestCount(), before);
        EXPECT_TRUE(compiled.empty());
        EXPECT_EQ(messagesOf("AsrModels"),
            (std::vector<std::string>{"Downloading ASR models to: " + target.string(), "ASR models already present at: " + target.string()}));
    }
}

// The precision has to be passed on by the download, the load and the presence check alike. If one
// of them fell back to int8, it would miss Encoder.mlmodelc, which is served by the hub but not
// wanted here.
TEST_F(ParakeetModelSet, TheInt4EncoderIsRequiredFetchedAndLoadedByEveryStage)
{
    serve(AsrModelVersion::v3);
    const fs::path target = folderOf(AsrModelVersion::v3);
    const auto loaded = AsrModels::downloadAndLoad(target, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int4);
    ASSERT_TRUE(loaded.encoder());
    EXPECT_EQ(loaded.encoder()->url(), target / "EncoderInt4.mlmodelc");
    EXPECT_EQ(fileRequests(AsrModelVersion::v3, "EncoderInt4.mlmodelc/model.pt"), 1u);
    // A stage without the variant would have wanted the int8 encoder and fetched it.
    EXPECT_EQ(fileRequests(AsrModelVersion::v3, "Encoder.mlmodelc/model.pt"), 0u);
    EXPECT_TRUE(AsrModels::modelsExist(target, AsrModelVersion::v3, ParakeetEncoderPrecision::int4));
    EXPECT_FALSE(AsrModels::modelsExist(target, AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    // Without arguments the version comes from the path, here v3, and the precision is int8, whose
    // encoder is not on disk.
    EXPECT_FALSE(AsrModels::modelsExist(target));
}

// The refusal must come before any side effect. That is why download() is called with force, which
// otherwise clears the version's folder. downloadAndLoad() fails in its download half, so it
// carries the download text and kind.
TEST_F(ParakeetModelSet, TheMandarinCtcVersionIsRefusedWithoutTouchingAFile)
{
    const fs::path target = folderOf(AsrModelVersion::ctcZhCn);
    const std::string downloadText = "Failed to download ASR models: CTC-only model ctcZhCn must be downloaded via its "
                                     "dedicated model class (e.g., CtcZhCnModels)";
    const std::string loadText = "Failed to load ASR models: CTC-only model ctcZhCn must be loaded via its dedicated "
                                 "manager class (e.g., CtcZhCnManager)";
    const struct {
        const char* call;
        std::function<void()> run;
        AsrModelsErrorKind kind;
        std::string text;
    } cases[] = {
        {"download", [&] { AsrModels::download(target, true, AsrModelVersion::ctcZhCn); }, AsrModelsErrorKind::downloadFailed, downloadText},
        {"downloadAndLoad", [&] { AsrModels::downloadAndLoad(target, std::nullopt, AsrModelVersion::ctcZhCn); },
            AsrModelsErrorKind::downloadFailed, downloadText},
        {"load", [&] { AsrModels::load(target, std::nullopt, AsrModelVersion::ctcZhCn); }, AsrModelsErrorKind::loadingFailed, loadText},
        {"loadFromCache", [&] { AsrModels::loadFromCache(std::nullopt, AsrModelVersion::ctcZhCn); }, AsrModelsErrorKind::loadingFailed, loadText},
    };
    // A file in the version's own folder that a premature cleanup would remove.
    platform::writeFileAtomically(target / "kept", std::string("mine"));
    const auto before = modelFolderFiles(models.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const auto error = platform::testsupport::thrownError<AsrModelsError>(c.run);
        // Stops here if nothing was thrown, because the next lines dereference the result.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(std::string(error->what()), c.text);
    }
    EXPECT_EQ(modelFolderFiles(models.path()), before);
    // loadFromCache() takes no directory, so its default folder is checked separately.
    EXPECT_FALSE(fs::exists(AsrModels::defaultCacheDirectory(AsrModelVersion::ctcZhCn)));
    EXPECT_EQ(hub.requestCount(), 0u);
    EXPECT_TRUE(lines().empty());
}

// The given directory does not have to exist. Its name is searched, ignoring case, for a version's
// folder name; the files are then looked up in that version's folder next to it.
// "My-PARAKEET-TDT-CTC-110M-Copy" thus finds the files placed in parakeet-tdt-ctc-110m. When
// several names fit, the order of the search decides, and when none fits, v3 is assumed.
TEST_F(ParakeetModelSet, ThePresenceCheckTakesTheVersionFromThePath)
{
    // Only existence counts: empty folders stand for the models.
    const auto place = [&](AsrModelVersion version, ParakeetEncoderPrecision precision) {
        const auto files = AsrModelFiles::of(version, precision);
        for (const auto& name : files.models())
            fs::create_directories(folderOf(version) / name);
        platform::writeFileAtomically(folderOf(version) / files.vocabulary, std::string("[]"));
    };
    const auto root = models.path();
    place(AsrModelVersion::tdtCtc110m, ParakeetEncoderPrecision::int8);
    place(AsrModelVersion::tdtJa, ParakeetEncoderPrecision::int8);
    place(AsrModelVersion::v3, ParakeetEncoderPrecision::int4);
    const struct {
        fs::path directory;
        bool exists;
    } cases[] = {
        {root / "parakeet-tdt-ctc-110m", true},
        {root / "My-PARAKEET-TDT-CTC-110M-Copy", true},
        {root / "parakeet-ja", true},
        // v2 is tried before tdtJa, and has no files here.
        {root / "parakeet-ja-and-parakeet-tdt-0.6b-v2", false},
        // tdtCtc110m is tried first.
        {root / "parakeet-tdt-0.6b-v2+parakeet-tdt-ctc-110m", true},
        // No name: v3 with the int8 encoder, which is missing.
        {root / "elsewhere", false},
        {root / "parakeet-tdt-0.6b-v3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsrModels::modelsExist(c.directory), c.exists) << c.directory;

    // Now that the int8 encoder is there too, the same unknown name that failed in the table is
    // accepted.
    place(AsrModelVersion::v3, ParakeetEncoderPrecision::int8);
    EXPECT_TRUE(AsrModels::modelsExist(root / "elsewhere"));
    // The vocabulary is required too.
    fs::remove(folderOf(AsrModelVersion::tdtJa) / "vocab.json");
    EXPECT_FALSE(AsrModels::modelsExist(root / "parakeet-ja"));
    // An explicit version overrides the name: "x" says nothing, yet tdtCtc110m is found and v2 is
    // not.
    EXPECT_TRUE(AsrModels::modelsExist(root / "x", AsrModelVersion::tdtCtc110m));
    EXPECT_FALSE(AsrModels::modelsExist(root / "x", AsrModelVersion::v2));
}

// Follows the compute units from the request to each loaded stage, first with a split front end,
// then with a fused one, and at last with a value outside the enumeration.
TEST_F(ParakeetModelSet, EachStageIsLoadedWithItsComputeUnitsWhichAreRecordedAndLogged)
{
    serve(AsrModelVersion::v3);
    serve(AsrModelVersion::tdtCtc110m);
    const ModelConfiguration gpu{ComputeUnits::cpuAndGPU, false};
    std::vector<std::string> handed;
    const auto progress = [&](const DownloadUtils::DownloadProgress& report) {
        if (report.phase.kind == DownloadUtils::DownloadPhase::Kind::compiling && !report.phase.modelName.empty())
            handed.push_back(report.phase.modelName);
    };
    const auto v3 = AsrModels::downloadAndLoad(folderOf(AsrModelVersion::v3), gpu, AsrModelVersion::v3,
        ParakeetEncoderPrecision::int8, progress);
    // The set remembers the configuration as requested, although the preprocessor below was moved
    // to the CPU.
    EXPECT_EQ(v3.configuration(), gpu);
    EXPECT_EQ(v3.preprocessor().configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(v3.encoder()->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_EQ(v3.decoder().configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_EQ(v3.joint().configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_TRUE(v3.usesSplitFrontend());
    EXPECT_FALSE(v3.ctcHead());
    EXPECT_EQ(v3.vocabulary(), (AsrVocabulary{{0, "<unk>"}, {1, "▁hello"}, {2, "▁world"}}));
    EXPECT_EQ(v3.blankId(), 8192);
    EXPECT_EQ(v3.encoderHiddenSize(), 1024);
    EXPECT_EQ(v3.decoderLayers(), 2);
    // The callback reached every fetch of the download and of the load.
    const std::vector<std::string> stages{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
    // downloadAndLoad() passes through the models twice, once to fetch them and once to load them,
    // and each pass reports all four in order. The expected list is therefore the four stages
    // repeated.
    std::vector<std::string> twice = stages;
    twice.insert(twice.end(), stages.begin(), stages.end());
    EXPECT_EQ(handed, twice);
    const auto folder = folderOf(AsrModelVersion::v3);
    const auto lines = messagesOf("AsrModels");
    const std::vector<std::string> expectedLoad{
        "Loading ASR models from: " + folder.string(),
        "Loaded Preprocessor.mlmodelc with compute units: cpuOnly",
        "Loaded Encoder.mlmodelc with compute units: cpuAndGPU",
        "Loaded JointDecisionv3.mlmodelc",
        "Loaded vocabulary with 3 tokens from " + (folder / "parakeet_vocab.json").string(),
        "Successfully loaded all ASR models with optimized compute units",
    };
    // Guards the subtraction below: with fewer lines than expected, the start of the range would
    // lie before begin(). Only the tail is compared because the download logs its own lines first.
    ASSERT_GE(lines.size(), expectedLoad.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(expectedLoad.size()), lines.end()), expectedLoad);

    // The fused front end runs on the configuration's units; the default
    // configuration of a load ignores CI.
    ScopedEnvironment onCI("CI", "1");
    forget();
    const auto small = AsrModels::downloadAndLoad(folderOf(AsrModelVersion::tdtCtc110m), std::nullopt, AsrModelVersion::tdtCtc110m);
    // The default of a load allows low precision and uses the neural engine even though CI is set;
    // defaultConfiguration() would choose the CPU here.
    EXPECT_EQ(small.configuration(), (ModelConfiguration{ComputeUnits::cpuAndNeuralEngine, true}));
    EXPECT_EQ(small.preprocessor().configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    // The fused set has no encoder of its own, so callers must test encoder() before using it.
    EXPECT_FALSE(small.encoder());
    EXPECT_FALSE(small.usesSplitFrontend());
    EXPECT_EQ(small.decoderLayers(), 1);
    EXPECT_EQ(small.encoderHiddenSize(), 512);
    EXPECT_EQ(small.blankId(), 1024);
    EXPECT_EQ(logged("Loaded Preprocessor.mlmodelc with compute units: cpuAndNeuralEngine"), 1u);

    forget();
    // A value without a name must pass through to the stages unchanged and be logged by its number
    // instead of failing the load.
    const auto odd = static_cast<ComputeUnits>(7);
    const auto unknown = AsrModels::load(folderOf(AsrModelVersion::tdtCtc110m), ModelConfiguration{odd, false}, AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(unknown.decoder().configuration().computeUnits, odd);
    EXPECT_EQ(logged("Loaded Preprocessor.mlmodelc with compute units: unknown(7)"), 1u);
}

// Being set is what counts, not the value: an empty CI variable selects the CPU just like "true".
// The low precision flag is handed through and does not depend on CI.
TEST_F(ParakeetModelSet, TheDefaultConfigurationFollowsTheCIVariable)
{
    const struct {
        std::optional<std::string> ci;
        ComputeUnits units;
    } cases[] = {
        {std::nullopt, ComputeUnits::cpuAndNeuralEngine},
        {"true", ComputeUnits::cpuOnly},
        {"", ComputeUnits::cpuOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ci ? "CI=" + *c.ci : "CI unset");
        ScopedEnvironment variable("CI", c.ci);
        for (const bool lowPrecision : {false, true})
            EXPECT_EQ(AsrModels::defaultConfiguration(lowPrecision), (ModelConfiguration{c.units, lowPrecision}));
    }
}

// The head is optional, and the steps build on each other's files: absent everywhere, in the
// repository's cache, beside the version's models, damaged beside them, and finally served by the
// hub. A head beside the models takes precedence over the repository's, and one that cannot be had
// costs a warning, not the load. Reordering the steps changes what each of them finds on disk.
TEST_F(ParakeetModelSet, TheCtcHeadIsTakenLocallyOrFromItsRepositoryOrLeftOutAndNeverFailsALoad)
{
    serve(AsrModelVersion::tdtCtc110m);
    const auto version = AsrModelVersion::tdtCtc110m;
    const fs::path folder = folderOf(version);
    AsrModels::download(folder, false, version);
    const std::string ctcRepository = "parakeet-ctc-110m-coreml";

    // Absent everywhere: the hub has no such repository.
    forget();
    // The models themselves were fetched above, so the failed attempts logged here belong to the
    // head's repository alone.
    const auto without = AsrModels::load(folder, std::nullopt, version);
    EXPECT_FALSE(without.ctcHead());
    EXPECT_GT(hub.requestsFor(ctcRepository), 0u);
    const auto warnings = linesOf("AsrModels");
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                  [](const ModelSetLine& l) { return l.level == LogLevel::warning && l.message.starts_with("CTC head model not available: "); }),
        1);
    // The repository delivered nothing: one repair, then the warning.
    EXPECT_EQ(logged("First load failed: "), 1u);
    EXPECT_EQ(logged("Deleting cache and re-downloading…"), 1u);

    // In the CTC repository's cache (a CTC model set fetched it before): no request.
    const fs::path repositoryCache = models.path() / ctcRepository;
    // Empty folders are enough for the two other models of that repository: they have to be
    // present for the cache to count as complete, but just the head is loaded. Without them a
    // fetch would start.
    fs::create_directories(repositoryCache / "MelSpectrogram.mlmodelc");
    fs::create_directories(repositoryCache / "AudioEncoder.mlmodelc");
    modelSetTiny::writeCtcHead(repositoryCache);
    {
        // Held by a shared pointer so that the test can still read `asked` while the hook uses it.
        // The hook lasts to the end of this block; later steps need the hub again.
        auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
        platform::testsupport::ScopedRequestHook scope(refuse);
        forget();
        const auto cached = AsrModels::load(folder, ModelConfiguration{ComputeUnits::cpuAndGPU, false}, version);
        ASSERT_TRUE(cached.ctcHead());
        EXPECT_EQ(cached.ctcHead()->url(), repositoryCache / "CtcHead.mlmodelc");
        EXPECT_EQ(cached.ctcHead()->configuration().computeUnits, ComputeUnits::cpuAndGPU);
        EXPECT_EQ(logged("[Beta] Loaded CTC head model from HF repo"), 1u);
        EXPECT_EQ(refuse->asked, 0);
    }

    // Beside the version's models it wins, with the load's units and no request.
    modelSetTiny::writeCtcHead(folder);
    const auto before = hub.requestCount();
    forget();
    // Other units than in the step before, so a head kept from the earlier load would be noticed.
    const auto local = AsrModels::load(folder, ModelConfiguration{ComputeUnits::all, false}, version);
    ASSERT_TRUE(local.ctcHead());
    EXPECT_EQ(local.ctcHead()->url(), folder / "CtcHead.mlmodelc");
    EXPECT_EQ(local.ctcHead()->configuration().computeUnits, ComputeUnits::all);
    EXPECT_EQ(logged("[Beta] Loaded CTC head model from local directory"), 1u);
    EXPECT_EQ(hub.requestCount(), before);

    // A local head that does not load is passed over for the repository's.
    platform::writeFileAtomically(folder / "CtcHead.mlmodelc" / "model.pt", std::string("not a module"));
    forget();
    const auto broken = AsrModels::load(folder, std::nullopt, version);
    ASSERT_TRUE(broken.ctcHead());
    EXPECT_EQ(broken.ctcHead()->url(), repositoryCache / "CtcHead.mlmodelc");
    const auto lines = linesOf("AsrModels");
    ASSERT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const ModelSetLine& l) {
        return l.level == LogLevel::warning
            && l.message == "CTC head model found but failed to load: " + (folder / "CtcHead.mlmodelc").string();
    }));

    // Served by the CTC repository beside its own models: fetched once with
    // them, then found in the cache with every request refused.
    fs::remove_all(folder / "CtcHead.mlmodelc");
    // Both places must be empty, or the head would be found on disk and nothing would be fetched.
    fs::remove_all(repositoryCache);
    const std::string ctcId = "ZerrantInference/" + ctcRepository;
    // The content "x" is no loadable model. The load still succeeds because these files are
    // fetched along with the head but not opened.
    for (const auto* file : {"MelSpectrogram.mlmodelc/model.pt", "AudioEncoder.mlmodelc/model.pt"})
        hub.add(ctcId, file, "x");
    platform::testsupport::TemporaryFolder served;
    // writeCtcHead() returns the path of the head itself; the parent is handed over so that the
    // hub serves the files below CtcHead.mlmodelc/.
    hub.addFolder(ctcId, modelSetTiny::writeCtcHead(served.path()).parent_path());
    forget();
    const auto fetched = AsrModels::load(folder, std::nullopt, version);
    ASSERT_TRUE(fetched.ctcHead());
    EXPECT_EQ(fetched.ctcHead()->url(), repositoryCache / "CtcHead.mlmodelc");
    EXPECT_EQ(logged("[Beta] Loaded CTC head model from HF repo"), 1u);
    // A first attempt that works must not go through the repair that the absent repository caused
    // above.
    EXPECT_EQ(logged("Deleting cache and re-downloading"), 0u);
    {
        auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
        platform::testsupport::ScopedRequestHook scope(refuse);
        forget();
        EXPECT_TRUE(AsrModels::load(folder, std::nullopt, version).ctcHead());
        EXPECT_EQ(refuse->asked, 0);
        EXPECT_EQ(logged("Deleting cache and re-downloading"), 0u);
    }

    // Other versions never look for one.
    serve(AsrModelVersion::v2);
    // Noted before the v2 load, as the steps above have already sent requests to this repository.
    const auto ctcRequests = hub.requestsFor(ctcRepository);
    EXPECT_FALSE(AsrModels::downloadAndLoad(folderOf(AsrModelVersion::v2), std::nullopt, AsrModelVersion::v2).ctcHead());
    EXPECT_EQ(hub.requestsFor(ctcRepository), ctcRequests);
}

// A failed fetch of the head is turned into a warning, and a cancellation must not be treated the
// same way, or the load would finish although its caller gave up. CancellationError has to reach
// the waiting side.
TEST_F(ParakeetModelSet, ACancelledLoadStopsInTheCtcHeadFetchInsteadOfGoingOnWithoutIt)
{
    serve(AsrModelVersion::tdtCtc110m);
    const fs::path folder = folderOf(AsrModelVersion::tdtCtc110m);
    // Done ahead of the task, so that the load has nothing left to fetch but the head's repository
    // and is caught exactly there.
    AsrModels::download(folder, false, AsrModelVersion::tdtCtc110m);
    const std::string ctc = "ZerrantInference/parakeet-ctc-110m-coreml";
    for (const auto* file : {"MelSpectrogram.mlmodelc/model.pt", "AudioEncoder.mlmodelc/model.pt"})
        hub.add(ctc, file, "x");
    // The hub does not finish this file, which keeps the load inside the fetch until it is
    // cancelled.
    hub.holdFile(ctc, "AudioEncoder.mlmodelc/model.pt");
    platform::Task task([&] { AsrModels::load(folder, std::nullopt, AsrModelVersion::tdtCtc110m); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Cancelling before the request has arrived could stop the load at an earlier point. The
    // deadline keeps the test from waiting forever if the request does not come.
    while (hub.fileRequests(ctc, "AudioEncoder.mlmodelc/model.pt") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);
    EXPECT_EQ(logged("CTC head model not available"), 0u);
    EXPECT_EQ(logged("Successfully loaded all ASR models"), 0u);
}

// With all files in place a load must not even ask whether something is newer. Both counters are
// checked: `asked` for attempts that were refused, and the hub's count for requests that got past
// the hook.
TEST_F(ParakeetModelSet, ACompleteCacheLoadsWithEveryRequestRefused)
{
    serve(AsrModelVersion::tdtJa);
    AsrModels::download(folderOf(AsrModelVersion::tdtJa), false, AsrModelVersion::tdtJa);
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);
    const auto before = hub.requestCount();
    // Any directory under the root names the same cache folder.
    const auto loaded = AsrModels::load(models.path() / "somewhere" / "", std::nullopt, AsrModelVersion::tdtJa);
    EXPECT_EQ(refuse->asked, 0);
    EXPECT_EQ(hub.requestCount(), before);
    EXPECT_EQ(loaded.decoder().url(), folderOf(AsrModelVersion::tdtJa) / "Decoderv2.mlmodelc");
    EXPECT_EQ(loaded.joint().url(), folderOf(AsrModelVersion::tdtJa) / "Jointerv2.mlmodelc");
    EXPECT_EQ(loaded.blankId(), 3072);
    EXPECT_EQ(logged("First load failed"), 0u);
}

// A file that is present but does not load passes the presence check, so the damage appears only
// on loading. The repair then deletes the version's folder, downloads again and loads a second
// time.
TEST_F(ParakeetModelSet, ADamagedModelIsFetchedAgainExactlyOnce)
{
    serve(AsrModelVersion::v3);
    const fs::path folder = folderOf(AsrModelVersion::v3);
    AsrModels::download(folder);
    platform::writeFileAtomically(folder / "Decoder.mlmodelc" / "model.pt", std::string("not a module"));
    forget();
    const auto loaded = AsrModels::load(folder, std::nullopt, AsrModelVersion::v3);
    EXPECT_EQ(loaded.decoder().url(), folder / "Decoder.mlmodelc");
    // One request from the first download and one from the repair; a third would mean that the
    // repair was repeated.
    EXPECT_EQ(fileRequests(AsrModelVersion::v3, "Decoder.mlmodelc/model.pt"), 2u);
    EXPECT_EQ(logged("First load failed: "), 1u);
    EXPECT_EQ(logged("Deleting cache and re-downloading…"), 1u);
    EXPECT_EQ(logged("Successfully deleted corrupted cache at " + folder.string()), 1u);
    const auto recovery = linesOf("DownloadUtils");
    ASSERT_FALSE(recovery.empty());
    EXPECT_TRUE(std::any_of(recovery.begin(), recovery.end(),
        [](const ModelSetLine& l) { return l.level == LogLevel::warning && l.message.starts_with("First load failed: "); }));
}

// The counterpart to the damaged model: when the fetch is refused, deleting the cache would
// destroy files that cannot be replaced at the moment. The load has to fail and leave the folder
// alone.
TEST_F(ParakeetModelSet, AnOfflineRefusalLeavesTheCacheAsItWas)
{
    serve(AsrModelVersion::v2);
    const fs::path folder = folderOf(AsrModelVersion::v2);
    AsrModels::download(folder, false, AsrModelVersion::v2);
    // One missing model forces the load to ask the network; with a complete cache it would succeed
    // without a request.
    fs::remove_all(folder / "JointDecision.mlmodelc");
    platform::writeFileAtomically(folder / "sentinel", std::string("kept"));
    const auto before = modelFolderFiles(folder);
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope(refuse);
    forget();
    EXPECT_ANY_THROW(AsrModels::load(folder, std::nullopt, AsrModelVersion::v2));
    // Shows that the load failed at the refused request and not earlier for another reason.
    EXPECT_GT(refuse->asked, 0);
    EXPECT_EQ(modelFolderFiles(folder), before);
    EXPECT_EQ(logged("Deleting cache"), 0u);
}

// The directory passed in is not where the models go. They belong in the version's folder beside
// it, and force clears that folder, so a caller's own files in "my-models" must survive.
TEST_F(ParakeetModelSet, ForceRefreshesOnlyTheVersionsFolder)
{
    serve(AsrModelVersion::v3);
    const fs::path cache = folderOf(AsrModelVersion::v3);
    AsrModels::download(cache);
    platform::writeFileAtomically(cache / "stale", std::string("old"));
    const fs::path mine = models.path() / "my-models";
    platform::writeFileAtomically(mine / "notes.txt", std::string("keep me"));

    // The result is the directory as given, not the cache folder, so that it can be passed on to
    // load(), which finds the cache from it again.
    EXPECT_EQ(AsrModels::download(mine, true), mine);
    EXPECT_TRUE(fs::exists(mine / "notes.txt"));
    EXPECT_FALSE(fs::exists(cache / "stale"));
    // Two requests are one from each download: force fetches files again even if they were
    // complete.
    EXPECT_EQ(fileRequests(AsrModelVersion::v3, "Preprocessor.mlmodelc/model.pt"), 2u);
    EXPECT_EQ(fileRequests(AsrModelVersion::v3, "JointDecisionv3.mlmodelc/model.pt"), 2u);
    // What download returned loads from the refreshed cache.
    const auto loaded = AsrModels::load(mine, std::nullopt, AsrModelVersion::v3);
    EXPECT_EQ(loaded.preprocessor().url(), cache / "Preprocessor.mlmodelc");
    // Without a version the load is v3's with the int8 encoder.
    const auto plain = AsrModels::load(std::optional<fs::path>(mine));
    EXPECT_EQ(plain.version(), AsrModelVersion::v3);
    EXPECT_EQ(plain.encoder()->url(), cache / "Encoder.mlmodelc");
    // "keep me" has 7 bytes. No model was written here, neither by the download nor by the two
    // loads.
    EXPECT_EQ(modelFolderFiles(mine), (std::map<std::string, uintmax_t>{{"notes.txt", 7}}));
}

// Covers the calls that take no directory: validation before anything is there, the download, a
// load from the cache, and validation of a damaged model.
TEST_F(ParakeetModelSet, TheDefaultFolderIsDownloadedOnceValidatedAndThenServedWithoutRequests)
{
    serve(AsrModelVersion::v2);
    const auto cache = AsrModels::defaultCacheDirectory(AsrModelVersion::v2);
    // The default folder does not come from the fixture's `models` root, so the fixture would not
    // remove it. The destructor deletes the whole folder, also when an ASSERT returns early or a
    // call throws.
    struct Cleanup {
        fs::path folder;
        ~Cleanup() { fs::remove_all(folder); }
    } cleanup{cache};
    // Missing files are an ordinary answer of false with a log line, not an exception.
    EXPECT_FALSE(AsrModels::isModelValid(AsrModelVersion::v2));
    EXPECT_EQ(logged("Model validation failed: model files not found"), 1u);

    const auto loaded = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::v2);
    EXPECT_EQ(loaded.preprocessor().url(), cache / "Preprocessor.mlmodelc");
    EXPECT_TRUE(AsrModels::isModelValid(AsrModelVersion::v2));
    const auto before = hub.requestCount();
    EXPECT_EQ(AsrModels::loadFromCache(std::nullopt, AsrModelVersion::v2).decoder().url(), cache / "Decoder.mlmodelc");
    EXPECT_EQ(hub.requestCount(), before);

    // The files are all still present, so this can be noticed only because validation really loads
    // the models.
    platform::writeFileAtomically(cache / "Decoder.mlmodelc" / "model.pt", std::string("not a module"));
    forget();
    EXPECT_FALSE(AsrModels::isModelValid(AsrModelVersion::v2));
    const auto lines = linesOf("AsrModels");
    // Checked with ASSERT because lines[0] is read next. A single line also means that validation
    // ended at the decoder and logged no new download in this category.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_TRUE(lines[0].message.starts_with("Model validation failed: Decoder - ")) << lines[0].message;
}

} // namespace
} // namespace zerrant
