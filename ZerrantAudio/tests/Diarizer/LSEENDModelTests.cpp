#include "TinyLSEEND.h"

#include "ZerrantAudio/Diarizer/Streaming/LSEENDError.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDFeatureProvider.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDModel.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDState.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Models/ModelRegistry.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace zerrant;
using platform::testsupport::TemporaryFolder;
using zerrant::testsupport::tinyLSEENDConfig;
using zerrant::testsupport::tinyLSEENDMetadata;
using zerrant::testsupport::writeTinyLSEEND;
namespace fs = std::filesystem;

namespace {

const char* lseendKeys[] = {"chunkSize", "frameDurationSeconds", "maxSpeakers", "sampleRate", "maxNspks",
    "hopLength", "winLength", "nMels", "contextSize", "subsampling", "convDelay", "nUnits", "nHeads", "encNLayers",
    "decNLayers", "convKernelSize"};

std::string withField(const std::string& key, const platform::Json& value)
{
    auto json = platform::Json(tinyLSEENDMetadata());
    json[key] = value;
    return json.dump();
}

std::vector<float> arrayValues(const platform::MultiArray& array) { return array.toVector<float>(); }

} // namespace

TEST(LSEENDMetadata, SnakeCaseAndPlainKeysDecodeAlikeAndRoundTrip)
{
    const auto snake = tinyLSEENDMetadata();
    EXPECT_EQ(snake.chunkSize, 2);
    EXPECT_EQ(snake.encNLayers, 1);
    EXPECT_EQ(snake.convKernelSize, 3);
    EXPECT_EQ(snake.maxNspks, 2);
    EXPECT_FLOAT_EQ(snake.frameDurationSeconds, 0.02f);

    const auto plainText = platform::Json(snake).dump();
    std::vector<std::string> written;
    const auto plain = platform::parseJson(plainText);
    for (const auto& item : plain.items())
        written.push_back(item.key());
    EXPECT_EQ(written, std::vector<std::string>(std::begin(lseendKeys), std::end(lseendKeys)));
    EXPECT_EQ(LSEENDMetadata::decode(plainText), snake);
}

TEST(LSEENDMetadata, EveryKeyIsRequired)
{
    for (const char* key : lseendKeys) {
        auto json = platform::Json(tinyLSEENDMetadata());
        json.erase(key);
        EXPECT_THROW(LSEENDMetadata::decode(json.dump()), platform::JsonError) << key;
    }
    EXPECT_THROW(LSEENDMetadata::decode("[1, 2]"), platform::JsonError);
    EXPECT_THROW(LSEENDMetadata::decode(withField("chunkSize", "2")), platform::JsonError);
}

TEST(LSEENDMetadata, ValuesOutsideTheLimitsAreRefusedBeforeAnyShapeIsMade)
{
    const std::pair<const char*, platform::Json> cases[] = {
        {"nHeads", 0}, // would divide by zero
        {"chunkSize", 0},
        {"subsampling", 0},
        {"hopLength", 0},
        {"winLength", 0},
        {"nMels", 0},
        {"sampleRate", 0},
        {"convDelay", -1},
        {"maxSpeakers", -2},
        {"encNLayers", -1},
        {"frameDurationSeconds", 0.0},
        {"contextSize", 0},        // contextSize + 1 below subsampling 2
        {"hopLength", 129},        // above half the FFT size 256
        {"nUnits", 4'000'000'000}, // the cache shapes overflow
        {"chunkSize", 9'000'000'000'000'000'000},
        {"maxNspks", 100'000'000'000'000'000},
    };
    for (const auto& [key, value] : cases) {
        try {
            LSEENDMetadata::decode(withField(key, value));
            ADD_FAILURE() << key << " " << value << " was accepted";
        } catch (const LSEENDError& error) {
            EXPECT_EQ(error.kind(), LSEENDErrorKind::initializationFailed) << key;
        }
    }
    auto metadata = tinyLSEENDMetadata();
    metadata.nHeads = 0;
    EXPECT_THROW(LSEENDState{metadata}, LSEENDError);
    EXPECT_THROW(LSEENDFeatureProvider{metadata}, LSEENDError);
}

TEST(LSEENDMetadata, DerivedSizes)
{
    LSEENDMetadata metadata = tinyLSEENDMetadata();
    for (const auto& [window, fft] : {std::pair{400, 512}, {512, 512}, {1, 1}, {200, 256}}) {
        metadata.winLength = window;
        EXPECT_EQ(metadata.fftSize(), fft) << window;
    }
    metadata.chunkSize = 10;
    metadata.subsampling = 10;
    metadata.contextSize = 7;
    EXPECT_EQ(metadata.inputMelFrames(), 105);
    EXPECT_EQ(tinyLSEENDMetadata().headDimension(), 2);
}

TEST(LSEENDState, FreshIsZeroAndCopiesOwnTheirStorage)
{
    LSEENDState state(tinyLSEENDMetadata());
    const std::vector<std::vector<int64_t>> shapes{{1, 1, 2, 2, 2}, {1, 1}, {1, 1, 3, 4}, {1, 4, 2}, {1, 2, 2, 2, 2},
        {1, 1}};
    auto arrays = state.arrays();
    for (size_t i = 0; i < arrays.size(); ++i) {
        EXPECT_EQ(arrays[i].shape(), shapes[i]) << i;
        for (float value : arrayValues(arrays[i]))
            ASSERT_EQ(value, 0.0f);
        arrays[i].setValue(0, static_cast<double>(i + 1));
    }

    LSEENDState copy = state.copy();
    const auto copies = copy.arrays();
    for (size_t i = 0; i < arrays.size(); ++i) {
        EXPECT_FALSE(copies[i].sharesStorage(arrays[i])) << i;
        EXPECT_EQ(arrayValues(copies[i]), arrayValues(arrays[i])) << i;
    }
    state.reset();
    EXPECT_EQ(state.encRetScale.value(0), 0.0);
    EXPECT_EQ(copy.encRetScale.value(0), 2.0);
    state.copyContents(copy);
    EXPECT_EQ(state.decRetKv.value(0), 5.0);
}

TEST(LSEENDInput, MaskAndFeaturesAreCheckedAndWarmupCountsMaskZeros)
{
    LSEENDInput input(tinyLSEENDMetadata());
    EXPECT_EQ(input.featureNames(), (std::vector<std::string>{"features", "enc_kv", "enc_scale", "enc_conv_cache", "cnn_window", "dec_kv", "dec_scale", "valid_mask"}));
    EXPECT_FALSE(input.featureValue("probs"));

    const std::vector<float> features(40, 0.5f);
    input.update(features, std::vector<float>{-0.0f, 1}, 7, true);
    EXPECT_EQ(input.warmupFrames, 1);
    input.update(features, std::vector<float>{1, 1}, 7);
    EXPECT_EQ(input.warmupFrames, 7);

    try {
        input.update(std::vector<float>(39, 1.0f), std::vector<float>{0, 0}, 0);
        FAIL() << "a short feature window was accepted";
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.kind(), LSEENDErrorKind::invalidInputSize);
        EXPECT_STREQ(error.what(), "Input size mismatch: new=39 expected=40");
    }
    EXPECT_EQ(input.decoderMask().toVector<float>(), (std::vector<float>{0, 0})); // the mask went in first
    EXPECT_EQ(input.melFeatures().value(0), 0.5);
}

class LSEENDModelTest : public ::testing::Test {
protected:
    static LSEENDModel loadTiny(const fs::path& folder, bool transposed = false)
    {
        return LSEENDModel(writeTinyLSEEND(folder, transposed), platform::ComputeUnits::cpuOnly);
    }
    TemporaryFolder folder;
};

TEST_F(LSEENDModelTest, PredictDropsWarmupRowsWhileTheCachesAdvance)
{
    const auto model = loadTiny(folder.path() / "m.mlmodelc");
    const auto transposed = loadTiny(folder.path() / "t.mlmodelc", true);
    LSEENDInput input(model.metadata());
    std::vector<float> features(40);
    for (size_t t = 0; t < 5; ++t)
        for (size_t m = 0; m < 8; ++m)
            features[t * 8 + m] = t == 1 ? (m < 4 ? 1.0f : 0.0f) : (t == 3 ? (m < 4 ? 0.0f : 1.0f) : 0.0f);
    input.update(features, std::vector<float>{1, 1}, 0);

    const auto rows = model.predict(input);
    ASSERT_EQ(rows.size(), 4u);
    const float strong = 1 / (1 + std::exp(-3.0f));
    const float weak = 1 / (1 + std::exp(5.0f));
    const std::vector<float> expected{strong, weak, weak, strong}; // frame 0 low, frame 1 high
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(rows[i], expected[i], 1e-6) << i;
    const auto transposedRows = transposed.predict(input);
    ASSERT_EQ(transposedRows.size(), rows.size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(transposedRows[i], rows[i] + 1e-6f, 1e-7) << i; // one call later

    input.warmupFrames = 1;
    const auto lastRow = model.predict(input);
    ASSERT_EQ(lastRow.size(), 2u);
    EXPECT_NEAR(lastRow[0], rows[2] + 2e-6f, 1e-7);
    EXPECT_NEAR(lastRow[1], rows[3] + 2e-6f, 1e-7);
    for (const int64_t warmup : {2, 3}) {
        input.warmupFrames = warmup;
        EXPECT_TRUE(model.predict(input).empty());
    }
    EXPECT_EQ(input.state().encRetScale.value(0), 5.0); // every call advanced the caches

    LSEENDInput swapped(model.metadata(), input.state().copy());
    input.setState(LSEENDState(model.metadata()));
    model.predict(input);
    model.predict(swapped);
    EXPECT_EQ(input.state().encRetScale.value(0), 1.0);
    EXPECT_EQ(swapped.state().encRetScale.value(0), 6.0);
}

TEST_F(LSEENDModelTest, ModelsWithoutUsableConfigAreRefused)
{
    try {
        LSEENDModel(writeTinyLSEEND(folder.path() / "none.mlmodelc", false, ""), platform::ComputeUnits::cpuOnly);
        FAIL() << "a model without config loaded";
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.kind(), LSEENDErrorKind::initializationFailed);
        EXPECT_STREQ(error.what(), "No `config` found in model metadata");
    }
    auto bad = platform::Json(tinyLSEENDMetadata());
    bad["nHeads"] = 0;
    EXPECT_THROW(LSEENDModel(writeTinyLSEEND(folder.path() / "heads.mlmodelc", false, bad.dump()),
                     platform::ComputeUnits::cpuOnly),
        LSEENDError);
    EXPECT_THROW(LSEENDModel(writeTinyLSEEND(folder.path() / "json.mlmodelc", false, "{\"chunk_size\": 2"),
                     platform::ComputeUnits::cpuOnly),
        platform::JsonError);
}

TEST_F(LSEENDModelTest, LoadsEachVariantAndStepFromItsRegistrySubFolderOnce)
{
    using ModelNames::LSEEND::StepSize;
    using ModelNames::LSEEND::Variant;
    platform::testsupport::LoopbackHub hub;
    ModelRegistry::setBaseURL(hub.baseUrl());
    const std::string repoId = "ZerrantInference/ls-eend-coreml";
    const fs::path built = writeTinyLSEEND(folder.path() / "built");
    const std::tuple<Variant, StepSize, std::string> cases[] = {
        {Variant::ami, StepSize::step100ms, "optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc"},
        {Variant::callhome, StepSize::step300ms, "optimized/ch/300ms/ls_eend_ch_300ms.mlmodelc"},
        {Variant::dihard2, StepSize::step500ms, "optimized/dih2/500ms/ls_eend_dih2_500ms.mlmodelc"},
        {Variant::dihard3, StepSize::step200ms, "optimized/dih3/200ms/ls_eend_dih3_200ms.mlmodelc"},
    };
    const fs::path cache = folder.path() / "cache";
    for (const auto& [variant, step, path] : cases) {
        hub.addFolder(repoId, built, path);
        const auto model = LSEENDModel::load(variant, step, cache);
        EXPECT_EQ(model->metadata(), tinyLSEENDMetadata());
        const std::string code(ModelNames::LSEEND::code(variant));
        EXPECT_TRUE(fs::exists(cache / ("ls-eend/" + code) / path / "model.pt")) << path;
        EXPECT_EQ(hub.fileRequests(repoId, path + "/model.pt"), 1u) << path;
    }

    const size_t requests = hub.requestCount();
    EXPECT_NO_THROW(LSEENDModel::load(Variant::ami, StepSize::step100ms, cache));
    EXPECT_EQ(hub.requestCount(), requests);
    ModelRegistry::setBaseURL(std::nullopt);
}

TEST_F(LSEENDModelTest, AModelTheRegistryDoesNotDeliverIsAnInitializationFailure)
{
    platform::testsupport::LoopbackHub hub;
    ModelRegistry::setBaseURL(hub.baseUrl());
    hub.add("ZerrantInference/ls-eend-coreml", "optimized/ami/100ms/other.txt", "x");
    try {
        LSEENDModel::load(ModelNames::LSEEND::Variant::ami, ModelNames::LSEEND::StepSize::step100ms, folder.path());
        ADD_FAILURE() << "loaded a model the registry lacks";
    } catch (const LSEENDError& error) {
        const fs::path expected = folder.path() / "ls-eend/ami/optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc";
        EXPECT_EQ(std::string(error.what()), "HF download completed but mlmodelc missing at " + expected.string() + ". Expected HF path: optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc");
    }
    ModelRegistry::setBaseURL(std::nullopt);
}

TEST_F(LSEENDModelTest, AnInterruptedOrDamagedCacheIsCompletedOrRepairedOnce)
{
    using ModelNames::LSEEND::StepSize;
    using ModelNames::LSEEND::Variant;
    const std::string repoId = "ZerrantInference/ls-eend-coreml";
    const std::string path = "optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc";
    const fs::path built = writeTinyLSEEND(folder.path() / "built");
    const auto load = [](const fs::path& cache) { return LSEENDModel::load(Variant::ami, StepSize::step100ms, cache); };
    struct Case {
        const char* name;
        // Leaves the cache as the fault would; `model` is where the model belongs in it.
        std::function<void(platform::testsupport::LoopbackHub&, const fs::path& cache, const fs::path& model)> fault;
        size_t modelFileRequests;
        bool loads;
    };
    const Case cases[] = {
        {"a download the registry broke off",
            [&](auto& hub, const fs::path& cache, const fs::path& model) {
                hub.setFileStatus(500);
                EXPECT_THROW(load(cache), DownloadUtils::HuggingFaceDownloadError);
                EXPECT_TRUE(fs::is_directory(model)) << "the broken-off download left its folder";
                hub.setFileStatus(200);
            },
            1, true},
        {"a folder missing a file: only that one is fetched",
            [&](auto&, const fs::path&, const fs::path& model) {
                fs::create_directories(model);
                fs::copy_file(built / "model.pt", model / "model.pt");
            },
            0, true},
        {"a damaged model file: the folder is fetched afresh",
            [&](auto&, const fs::path&, const fs::path& model) {
                fs::create_directories(model);
                fs::copy_file(built / "coremldata.bin", model / "coremldata.bin");
                std::ofstream(model / "model.pt", std::ios::binary) << "not a model";
            },
            1, true},
        {"a registry that serves a broken model: one repair, then its error",
            [&](auto& hub, const fs::path&, const fs::path&) { hub.add(repoId, path + "/model.pt", "not a model"); },
            2, false},
    };
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::testsupport::LoopbackHub hub;
        ModelRegistry::setBaseURL(hub.baseUrl());
        hub.addFolder(repoId, built, path);
        const fs::path cache = folder.path() / ("cache" + std::to_string(++caseNumber));
        const fs::path model = cache / "ls-eend/ami" / path;
        c.fault(hub, cache, model);
        if (c.loads) {
            std::shared_ptr<LSEENDModel> loaded;
            ASSERT_NO_THROW(loaded = load(cache));
            EXPECT_EQ(loaded->metadata(), tinyLSEENDMetadata());
            // The repaired cache serves the next load without the registry.
            const size_t requests = hub.requestCount();
            EXPECT_NO_THROW(load(cache));
            EXPECT_EQ(hub.requestCount(), requests);
        } else {
            EXPECT_THROW(load(cache), platform::ModelError);
        }
        EXPECT_EQ(hub.fileRequests(repoId, path + "/model.pt"), c.modelFileRequests);
    }
    ModelRegistry::setBaseURL(std::nullopt);
}
