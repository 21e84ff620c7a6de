/*
 * Covers the two layers that supply the voice models: a downloader that brings missing bundles
 * into a cache folder, and a store that loads them and picks one by token count. Tests prepare the
 * folder, call a layer and then compare hub request counts and log lines, which reveal repeated
 * downloads or loads that a returned value would hide. The store uses the downloader both in load
 * and on the first request for a larger bucket. Its models are available only after load, and a
 * failed load leaves the models before the failure usable.
 */
#include "StyleTTS2VoiceFixture.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ResourceDownloader.h"

#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"

#include <fstream>
#include <thread>

using namespace zerrant;
using namespace zerrant::testsupport;
namespace fs = std::filesystem;
namespace styleTiny = zerrant::testsupport::StyleTTS2TinyModels;
using platform::ComputeUnits;
using Slot = StyleTTS2ModelStore::Slot;

namespace {

using StyleTTS2Downloads = StyleTTS2VoiceTest;
using StyleTTS2Store = StyleTTS2VoiceTest;

// While an instance lives, requests are refused and counted, so asked == 0 proves that a step
// worked from disk. The scope member takes hook in its initialiser and must stay below it.
struct StoreOfflineScope {
    std::shared_ptr<platform::testsupport::RefuseEveryRequest> hook = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook scope{hook};
};

} // namespace

TEST_F(StyleTTS2Downloads, DefaultModelsComeOnceFromTheRepository)
{
    // Fills the folder beforehand, so the first ensureModels call has nothing to fetch and logs
    // only the cache hit.
    styleTiny::copyDefaults(repo());
    {
        StoreOfflineScope offline;
        EXPECT_EQ(StyleTTS2ResourceDownloader::ensureModels(base()), repo());
        EXPECT_EQ(offline.hook->asked, 0);
    }
    EXPECT_EQ(log.messagesOf("StyleTTS2ResourceDownloader"),
        std::vector<std::string>{"StyleTTS2 default models found in cache at " + repo().string()});

    // The bundle's folder remains and only its model file goes. The bundle must still count as
    // missing, so a check for the folder alone would not be enough.
    fs::remove_all(repo() / "ref_encoder_fp16.mlmodelc" / "model.pt");
    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureModels(base()), repo());
    EXPECT_EQ(log.messagesOf("StyleTTS2ResourceDownloader", "Downloading").size(), 1u);
    EXPECT_EQ(voiceFileRequests("ref_encoder_fp16.mlmodelc/model.pt"), 1u);
    EXPECT_EQ(voiceFileRequests("bert_fp16.mlmodelc/model.pt"), 0u); // present files are kept
    EXPECT_TRUE(StyleTTS2ResourceDownloader::isPresent(repo() / "ref_encoder_fp16.mlmodelc"));

    // Without a base directory the models go to the styletts2 folder of the default cache.
    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureModels(std::nullopt), defaultCache() / "styletts2");
    EXPECT_TRUE(StyleTTS2ResourceDownloader::isPresent(defaultCache() / "styletts2" / "decoder_upsample_fp16.mlmodelc"));
}

TEST_F(StyleTTS2Downloads, BucketsFetchOnlyTheirMissingBundles)
{
    fs::create_directories(repo());
    // One of the two bundles for this bucket is already in place, which is why the log announces 1
    // bundle and no request mentions the bert one.
    fs::copy(styleTiny::modelFolder("bert_fp16_t64.mlmodelc"), repo() / "bert_fp16_t64.mlmodelc", fs::copy_options::recursive);
    StyleTTS2ResourceDownloader::ensureBucket(64, repo());
    EXPECT_EQ(log.messagesOf("StyleTTS2ResourceDownloader"), std::vector<std::string>{"Fetching StyleTTS2 bucket T=64 (1 bundles)"});
    EXPECT_EQ(hub.requestsFor("bert_fp16_t64"), 0u);
    EXPECT_EQ(voiceFileRequests("fused_diffusion_sampler_fp16_t64.mlmodelc/model.pt"), 1u);
    EXPECT_TRUE(StyleTTS2ResourceDownloader::isPresent(repo() / "fused_diffusion_sampler_fp16_t64.mlmodelc"));
    // The hub keeps its files below an iteration_3 path; that prefix must not be recreated in the
    // local folder.
    EXPECT_FALSE(fs::exists(repo() / "iteration_3"));

    // The count must still match after two calls: one finds both bundles present, the other is
    // refused for its argument. ensureBucket accepts only exact bucket sizes; it does not round
    // 100 up to 128 as the store does for a token count.
    const auto before = hub.requestCount();
    StyleTTS2ResourceDownloader::ensureBucket(64, repo()); // both present: silent
    expectVoiceError([&] { StyleTTS2ResourceDownloader::ensureBucket(100, repo()); }, StyleTTS2ErrorKind::noBucketAvailable,
        "No StyleTTS2 token-axis bucket fits 100 tokens (max bucket = 256).");
    EXPECT_EQ(hub.requestCount(), before);
    EXPECT_EQ(log.messagesOf("StyleTTS2ResourceDownloader").size(), 1u);

    hub.setFileStatus(500);
    // Only the start of the message is fixed, because the hub's own error text follows it, so the
    // error is caught and compared by prefix. The prefix names the bucket and the first bundle
    // that failed. ADD_FAILURE covers the case where nothing is thrown.
    try {
        StyleTTS2ResourceDownloader::ensureBucket(128, repo());
        ADD_FAILURE() << "fetched";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.kind(), StyleTTS2ErrorKind::downloadFailed);
        EXPECT_TRUE(std::string(error.what()).starts_with("StyleTTS2 download failed: bucket T=128 bundle bert_fp16_t128.mlmodelc — Failed to download "))
            << error.what();
    }
}

TEST_F(StyleTTS2Downloads, KokoroAssetsAndTheLexiconLandInTheDefaultCache)
{
    styleTiny::serveKokoro(hub, R"({"lower": {"hello": ["h"]}, "caseSensitive": {}})");
    const fs::path kokoro = defaultCache() / "kokoro";
    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureLexicon(), kokoro);
    EXPECT_TRUE(fs::exists(kokoro / "us_lexicon_cache.json"));
    {
        // The second call returns the same folder from disk alone.
        StoreOfflineScope offline;
        EXPECT_EQ(StyleTTS2ResourceDownloader::ensureLexicon(), kokoro);
        EXPECT_EQ(offline.hook->asked, 0);
    }

    StyleTTS2ResourceDownloader::ensureKokoroG2PAssets(std::nullopt);
    for (const auto* name : {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"})
        EXPECT_TRUE(StyleTTS2ResourceDownloader::isPresent(kokoro / name)) << name;
    // Only the deleted file may be fetched again: the vocabulary ends at 2 requests while the
    // encoder stays at 1. The announcement is logged twice because both calls had something
    // missing.
    fs::remove(kokoro / "g2p_vocab.json");
    StyleTTS2ResourceDownloader::ensureKokoroG2PAssets(std::nullopt);
    EXPECT_EQ(hub.fileRequests("ZerrantInference/kokoro-82m-coreml", "g2p_vocab.json"), 2u);
    EXPECT_EQ(hub.fileRequests("ZerrantInference/kokoro-82m-coreml", "G2PEncoder.mlmodelc/model.pt"), 1u);
    EXPECT_EQ(log.messagesOf("StyleTTS2ResourceDownloader", "Downloading kokoro G2P").size(), 2u);

    // The lexicon has to be deleted as well, otherwise the cached copy would satisfy the call and
    // the 404 would never be seen.
    hub.setFileStatus(404);
    fs::remove(kokoro / "us_lexicon_cache.json");
    expectVoiceError([] { StyleTTS2ResourceDownloader::ensureLexicon(); }, StyleTTS2ErrorKind::downloadFailed,
        "StyleTTS2 download failed: us_lexicon_cache.json: Unexpected response (status 404) while downloading us_lexicon_cache.json");
}

// Up to 57 tokens use the default bundles; longer input uses the smallest of the buckets 64, 128
// and 256 that holds it. So 58 and 64 share one bucket, and 65 moves to the next.
TEST_F(StyleTTS2Store, TokenCountsPickTheirModels)
{
    StyleTTS2ModelStore store(base(), ComputeUnits::cpuAndGPU);
    {
        // 58 tokens would need a bucket download, but a store that was never loaded must refuse
        // before it asks the network.
        StoreOfflineScope offline;
        expectVoiceError([&] { store.bertModel(58); }, StyleTTS2ErrorKind::notInitialized);
        expectVoiceError([&] { store.bertModel(57); }, StyleTTS2ErrorKind::notInitialized);
        expectVoiceError([&] { store.repoDirectoryURL(); }, StyleTTS2ErrorKind::notInitialized);
        EXPECT_EQ(offline.hook->asked, 0);
    }
    store.load();
    EXPECT_EQ(store.repoDirectoryURL(), repo());
    // The default download leaves the bucket folders incomplete: they count as missing.
    EXPECT_FALSE(StyleTTS2ResourceDownloader::isPresent(repo() / "bert_fp16_t64.mlmodelc"));

    // The rows sit on both sides of each limit, where an off-by-one comparison would show.
    const struct {
        int64_t count;
        std::string bert;
        std::string sampler;
    } cases[] = {
        {0, "bert_fp16.mlmodelc", "fused_diffusion_sampler_fp16.mlmodelc"},
        {57, "bert_fp16.mlmodelc", "fused_diffusion_sampler_fp16.mlmodelc"},
        {58, "bert_fp16_t64.mlmodelc", "fused_diffusion_sampler_fp16_t64.mlmodelc"},
        {64, "bert_fp16_t64.mlmodelc", "fused_diffusion_sampler_fp16_t64.mlmodelc"},
        {65, "bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"},
        {128, "bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"},
        {129, "bert_fp16_t256.mlmodelc", "fused_diffusion_sampler_fp16_t256.mlmodelc"},
        {256, "bert_fp16_t256.mlmodelc", "fused_diffusion_sampler_fp16_t256.mlmodelc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.bertModel(c.count).url().filename(), c.bert) << c.count;
        EXPECT_EQ(store.samplerModel(c.count).url().filename(), c.sampler) << c.count;
    }
    // Several rows share each bucket, so one request per file shows that a fetched bucket is kept.
    for (const auto* file : {"bert_fp16_t64.mlmodelc/model.pt", "fused_diffusion_sampler_fp16_t128.mlmodelc/model.pt",
             "bert_fp16_t256.mlmodelc/model.pt"})
        EXPECT_EQ(voiceFileRequests(file), 1u) << file;

    const auto before = hub.requestCount();
    // One token above the largest bucket is refused locally, without a request.
    expectVoiceError([&] { store.bertModel(257); }, StyleTTS2ErrorKind::noBucketAvailable,
        "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    EXPECT_EQ(hub.requestCount(), before);
    // bucketSize knows nothing of the 57-token default: 10 gives 64 here, although bertModel would
    // use the default bundle for it. Zero and negative counts also give the smallest bucket.
    const struct {
        int64_t count;
        int64_t bucket;
    } sizes[] = {{-3, 64}, {0, 64}, {10, 64}, {64, 64}, {65, 128}, {256, 256}};
    for (const auto& s : sizes)
        EXPECT_EQ(StyleTTS2ModelStore::bucketSize(s.count), s.bucket) << s.count;
}

// Four threads ask for 58 to 61 tokens at once, which all fall into bucket 64; even indices ask
// for the bert model and odd ones for the sampler.
TEST_F(StyleTTS2Store, OverlappingBucketRequestsFetchAndLoadOnce)
{
    StyleTTS2ModelStore store(base(), ComputeUnits::all);
    store.load();
    // Sized in advance, so each thread writes its own element and the vector never reallocates
    // while they run. No lock is needed.
    std::vector<std::string> loaded(4);
    {
        std::vector<std::jthread> requests;
        for (int i = 0; i < 4; ++i)
            requests.emplace_back([&, i] {
                loaded[static_cast<size_t>(i)] = (i % 2 ? store.samplerModel(58 + i) : store.bertModel(58 + i)).url().filename().string();
            });
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"bert_fp16_t64.mlmodelc", "fused_diffusion_sampler_fp16_t64.mlmodelc",
                          "bert_fp16_t64.mlmodelc", "fused_diffusion_sampler_fp16_t64.mlmodelc"}));
    EXPECT_EQ(voiceFileRequests("bert_fp16_t64.mlmodelc/model.pt"), 1u);
    EXPECT_EQ(voiceFileRequests("fused_diffusion_sampler_fp16_t64.mlmodelc/model.pt"), 1u);
    EXPECT_EQ(log.messagesOf("StyleTTS2ModelStore", "Loaded bert_fp16_t64").size(), 1u);
    // One fetch brings both bundles of the bucket, so four overlapping requests must produce a
    // single announcement.
    EXPECT_EQ(log.messagesOf("StyleTTS2ResourceDownloader", "Fetching").size(), 1u);
}

// The units recorded with each model win over the requested ones, except that a cpuOnly request
// applies to every model. For instance, decoderPre keeps cpuAndNeuralEngine when cpuAndGPU is
// requested.
TEST_F(StyleTTS2Store, ComputeUnitsAsRecordedInEachModel)
{
    const std::pair<Slot, ComputeUnits> table[] = {{Slot::textEncoder, ComputeUnits::cpuOnly}, {Slot::bert, ComputeUnits::all},
        {Slot::refEncoder, ComputeUnits::cpuAndGPU}, {Slot::fusedDiffusionSampler, ComputeUnits::all},
        {Slot::durationPredictor, ComputeUnits::cpuOnly}, {Slot::fusedF0nHarSource, ComputeUnits::cpuOnly},
        {Slot::decoderPre, ComputeUnits::cpuAndNeuralEngine}, {Slot::decoderUpsample, ComputeUnits::cpuOnly}};
    for (const auto requested : {ComputeUnits::cpuAndGPU, ComputeUnits::all, ComputeUnits::cpuAndNeuralEngine, ComputeUnits::cpuOnly}) {
        StyleTTS2ModelStore store(base(), requested);
        store.load();
        const bool cpu = requested == ComputeUnits::cpuOnly;
        for (const auto& [slot, units] : table)
            EXPECT_EQ(store.model(slot).configuration().computeUnits, cpu ? ComputeUnits::cpuOnly : units)
                << StyleTTS2ModelStore::folderName(slot) << " for " << platform::name(requested);
        // 100 tokens select bucket 128, whose two models follow the same rule as the default ones.
        EXPECT_EQ(store.bertModel(100).configuration().computeUnits, cpu ? ComputeUnits::cpuOnly : ComputeUnits::all);
        EXPECT_EQ(store.samplerModel(100).configuration().computeUnits, cpu ? ComputeUnits::cpuOnly : ComputeUnits::all);
    }
}

TEST_F(StyleTTS2Store, LoadUnloadAndAMissingModel)
{
    StyleTTS2ModelStore store(base(), ComputeUnits::cpuOnly);
    store.load();
    EXPECT_EQ(log.messagesOf("StyleTTS2ModelStore", "Loaded ").size(), 8u);
    EXPECT_EQ(log.messagesOf("StyleTTS2ModelStore", "Loading StyleTTS2 CoreML models from " + repo().string() + "…").size(), 1u);
    // Taken before the second load, which must add no log line and send no request because the
    // store is already loaded.
    const auto lines = log.lines().size();
    {
        StoreOfflineScope offline;
        store.load(); // silent, no downloader
        EXPECT_EQ(offline.hook->asked, 0);
    }
    EXPECT_EQ(log.lines().size(), lines);
    // Loads a ninth model, a bucket one. It matters for the later total: 8 + 1 + 8 = 17 "Loaded"
    // lines, so the reload brings back the defaults but not the bucket.
    store.bertModel(64);

    store.unload();
    // The cast relies on the slots being numbered from 0 without gaps, up to slotCount.
    for (size_t i = 0; i < StyleTTS2ModelStore::slotCount; ++i)
        expectVoiceError([&] { store.model(static_cast<Slot>(i)); }, StyleTTS2ErrorKind::notInitialized);
    // unload drops the models but keeps the folder, unlike a store that was never loaded, which
    // throws here.
    EXPECT_EQ(store.repoDirectoryURL(), repo());
    store.load();
    EXPECT_EQ(log.messagesOf("StyleTTS2ModelStore", "Loaded ").size(), 17u);
    // A bare call is enough: if the reload had not restored this model, the exception would fail
    // the test.
    store.decoderUpsample();

    // A decoder_pre folder that is a dangling link the registry does not
    // offer: the download finds the name taken, the store finds no model.
    fs::remove_all(repo() / "decoder_pre_fp16.mlmodelc");
    // The target is never created. Such a link occupies the name, but following it finds nothing.
    fs::create_symlink(folder.path() / "gone", repo() / "decoder_pre_fp16.mlmodelc");
    hub.remove("ZerrantInference/StyleTTS-2-coreml", "iteration_3/compiled/decoder_pre_fp16.mlmodelc");
    StyleTTS2ModelStore dangling(base(), ComputeUnits::cpuOnly);
    expectVoiceError([&] { dangling.load(); }, StyleTTS2ErrorKind::modelFileNotFound,
        "StyleTTS2 model file not found: decoder_pre_fp16.mlmodelc");
    // Slots 0 to 5 are loaded before decoder_pre, and the failed load does not take them back. The
    // calls check this by not throwing.
    for (size_t i = 0; i < 6; ++i)
        dangling.model(static_cast<Slot>(i));
    expectVoiceError([&] { dangling.decoderPre(); }, StyleTTS2ErrorKind::notInitialized);
    // The link is replaced by an intact bundle, so the next case starts from a complete folder and
    // damages only the module file.
    fs::remove(repo() / "decoder_pre_fp16.mlmodelc");
    fs::copy(styleTiny::modelFolder("decoder_pre_fp16.mlmodelc"), repo() / "decoder_pre_fp16.mlmodelc", fs::copy_options::recursive);

    // A decoder_pre folder whose module is damaged: present to the
    // downloader, refused by the runtime after six models were assigned.
    fs::remove(repo() / "decoder_pre_fp16.mlmodelc" / "model.pt");
    // The file exists, which satisfies the downloader, so the damage is not repaired by a new
    // download and surfaces when the model is loaded.
    std::ofstream(repo() / "decoder_pre_fp16.mlmodelc" / "model.pt") << "not a module";
    StyleTTS2ModelStore corrupted(base(), ComputeUnits::cpuOnly);
    // The text after the opening bracket comes from the runtime, so only the part before it is
    // compared.
    try {
        corrupted.load();
        ADD_FAILURE() << "loaded";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.kind(), StyleTTS2ErrorKind::corruptedModel);
        EXPECT_TRUE(std::string(error.what()).starts_with("StyleTTS2 model appears corrupted: decoder_pre_fp16.mlmodelc (")) << error.what();
    }
    for (size_t i = 0; i < 6; ++i)
        corrupted.model(static_cast<Slot>(i));
    expectVoiceError([&] { corrupted.decoderPre(); }, StyleTTS2ErrorKind::notInitialized);
    // Its bundle is intact, but loading stops at the first failure and never gets this far.
    expectVoiceError([&] { corrupted.decoderUpsample(); }, StyleTTS2ErrorKind::notInitialized);
}
