#include "VondrelMac/tests/LocalModels/LocalModelTestSupport.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "VondrelMac/LocalModels/HuggingFaceAPI.h"
#include "VondrelMac/LocalModels/HuggingFaceAPIError.h"
#include "Platform/Hub/Testing/ScopedTokenSource.h"

using namespace vondrel;
using namespace vondrel::test;
using ModelFile = HuggingFaceAPI::ModelFile;

namespace {

// The error a call throws, or nothing.
template <typename Call>
std::optional<HuggingFaceAPIError> apiError(Call call)
{
    try {
        call();
    } catch (const HuggingFaceAPIError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(HuggingFaceAPI, PicksThePreferredQuantizationElseTheSmallestFile)
{
    HubStandIn hub;
    HuggingFaceAPI api;
    using Listing = std::vector<std::pair<std::string, std::optional<int64_t>>>;
    const std::pair<Listing, std::string> cases[] = {
        // The first marker wins over the listing order.
        {{{"m-Q8_0.gguf", 8}, {"m-Q4_K_S.gguf", 4}, {"m-Q4_K_M.gguf", 5}}, "m-Q4_K_M.gguf"},
        // Markers are case-sensitive: the lower-case one is the third marker.
        {{{"m-Q8_0.gguf", 8}, {"m-q4_k_m.gguf", 5}}, "m-q4_k_m.gguf"},
        {{{"m-Q6_K.gguf", 6}, {"m-Q3_K_M.gguf", 3}}, "m-Q6_K.gguf"},
        // No marker: the smallest, the first of equals; a listing without sizes counts 0.
        {{{"m-f16.gguf", 16}, {"m-IQ2.gguf", 2}, {"m-IQ1.gguf", 2}}, "m-IQ2.gguf"},
        {{{"b.gguf", std::nullopt}, {"a.gguf", std::nullopt}}, "b.gguf"},
    };
    for (const auto& [files, best] : cases) {
        SCOPED_TRACE(best);
        hub.serveListing(kHubRepo, 200, HubStandIn::listing(files));
        const ModelFile file = api.findBestGGUF(kHubRepo);
        EXPECT_EQ(file.filename, best);
        EXPECT_EQ(file.repoID, kHubRepo);
        EXPECT_EQ(api.downloadURL(file), "https://huggingface.co/" + kHubRepo + "/resolve/main/" + best);
    }

    const auto request = hub.hub.requests().back();
    EXPECT_EQ(request.path, "/api/models/" + kHubRepo);
    EXPECT_TRUE(request.query.empty());
    EXPECT_FALSE(request.headers.contains("Authorization")) << "anonymous without a token";
}

TEST(HuggingFaceAPI, ListsOnlyFilesEndingInLowerCaseGGUFWithTheirSizes)
{
    HubStandIn hub;
    hub.serveListing(kHubRepo, 200,
        R"({"siblings":[{"rfilename":"README.md","size":10},{"rfilename":"a.gguf","size":1234},{"rfilename":"B.GGUF"},)"
        R"({"rfilename":"dir/c.gguf","size":"big"},{"size":5},{"rfilename":7}]})");
    HuggingFaceAPI api({"https://huggingface.co", "hf_token", nullptr});
    EXPECT_EQ(api.fetchGGUFFiles(kHubRepo), (std::vector<ModelFile>{{"a.gguf", 1234, kHubRepo}, {"dir/c.gguf", 0, kHubRepo}}));
    EXPECT_EQ(hub.hub.requests().back().headers.value("Authorization"), "Bearer hf_token");
    EXPECT_EQ(api.hubBase(), "https://huggingface.co/");
}

TEST(HuggingFaceAPI, WithoutATokenOfItsOwnTheListingSendsTheProgramsHubToken)
{
    HubStandIn hub;
    hub.serveListing(kHubRepo, 200, HubStandIn::listing({{"a.gguf", 1}}));
    const platform::testsupport::ScopedTokenSource stored{platform::testsupport::ScopedTokenSource::giving("hf_stored")};
    HuggingFaceAPI api;
    api.fetchGGUFFiles(kHubRepo);
    EXPECT_EQ(hub.hub.requests().back().headers.value("Authorization"), "Bearer hf_stored");
    // A token of its own goes in its place.
    HuggingFaceAPI own({"https://huggingface.co", "hf_own", nullptr});
    own.fetchGGUFFiles(kHubRepo);
    EXPECT_EQ(hub.hub.requests().back().headers.value("Authorization"), "Bearer hf_own");
}

TEST(HuggingFaceAPI, ListingAndDownloadAddressesOnTheHubsBase)
{
    HubStandIn hub;
    hub.serveListing(kHubRepo, 200, HubStandIn::listing({{"a.gguf", 1}}));
    struct Case {
        std::string endpoint;
        std::string repo;
        std::string file;
        std::string download;
    };
    const Case cases[] = {
        {"", kHubRepo, "a.gguf", "https://huggingface.co/" + kHubRepo + "/resolve/main/a.gguf"},
        {"https://huggingface.co/", kHubRepo, "dir/b.gguf", "https://huggingface.co/" + kHubRepo + "/resolve/main/dir/b.gguf"},
        // Joined as given: neither escaped nor normalised.
        {"http://mirror.test:8080", "o/r", "m Q4.gguf", "http://mirror.test:8080/o/r/resolve/main/m Q4.gguf"},
        {"http://mirror.test:8080//", "o/r", "m.gguf", "http://mirror.test:8080//o/r/resolve/main/m.gguf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        const HuggingFaceAPI api({c.endpoint, std::nullopt, nullptr});
        EXPECT_EQ(api.downloadURL(c.repo, c.file), c.download);
        EXPECT_EQ(api.downloadURL(ModelFile{c.file, 0, c.repo}), c.download);
        if (c.repo != kHubRepo)
            continue;
        api.fetchGGUFFiles(kHubRepo);
        EXPECT_EQ(hub.hub.requests().back().path, "/api/models/" + kHubRepo);
    }
}

TEST(HuggingFaceAPI, AnswersWithoutAUsableFileAreErrors)
{
    HubStandIn hub;
    HuggingFaceAPI api;
    struct Case {
        int status;
        std::string body;
        HuggingFaceAPIError::Kind kind;
        std::string text;
    };
    const std::string denied = R"({"error":"Invalid credentials in Authorization header"})";
    const Case cases[] = {
        {401, denied, HuggingFaceAPIError::Kind::httpError, "HF API error 401: " + denied},
        {500, std::string("\xff\xfe", 2), HuggingFaceAPIError::Kind::httpError, "HF API error 500: "},
        {200, "<html></html>", HuggingFaceAPIError::Kind::invalidResponse, "Invalid response from Hugging Face"},
        {200, R"(["siblings"])", HuggingFaceAPIError::Kind::invalidResponse, "Invalid response from Hugging Face"},
        {200, R"({"siblings":{"rfilename":"a.gguf"}})", HuggingFaceAPIError::Kind::invalidResponse, "Invalid response from Hugging Face"},
        {200, R"({"siblings":["a.gguf"]})", HuggingFaceAPIError::Kind::invalidResponse, "Invalid response from Hugging Face"},
        {200, R"({"siblings":[{"rfilename":"model.safetensors"}]})", HuggingFaceAPIError::Kind::noGGUFFiles, "No GGUF model files found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        hub.serveListing(kHubRepo, c.status, c.body);
        const auto error = apiError([&] { api.fetchGGUFFiles(kHubRepo); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->what(), c.text);
    }

    const auto missing = apiError([&] { api.findBestGGUF("bartowski/nothing-here"); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), HuggingFaceAPIError::Kind::modelNotFound);
    EXPECT_STREQ(missing->what(), "Model not found: bartowski/nothing-here");
    EXPECT_EQ(missing->description(), R"(modelNotFound("bartowski/nothing-here"))");
    EXPECT_EQ(HuggingFaceAPIError::httpError(401, "no \"token\"").description(), R"(httpError(statusCode: 401, body: "no \"token\""))");
}

TEST(HuggingFaceAPI, ATransportFailureReachesTheCaller)
{
    platform::LoopbackServer keepsTheClientOnLoopback;
    HuggingFaceAPI api({"http://127.0.0.1:1", std::nullopt, nullptr});
    EXPECT_THROW(api.fetchGGUFFiles(kHubRepo), platform::HttpError);
}

TEST(HuggingFaceAPI, AMovedRepositoryIsListedHopByHopWithTheTokenKeptOnTheHub)
{
    struct Recorder : platform::RequestHook {
        std::mutex mutex;
        std::vector<std::string> sent;
        platform::RequestDecision willSend(const platform::HttpRequest& request) override
        {
            std::lock_guard lock(mutex);
            sent.push_back(request.url);
            return platform::RequestDecision::allow();
        }
        void didFinish(const platform::HttpRequest&, const platform::RequestOutcome&) override { }
    };
    HubStandIn hub;
    hub.serveListing(kHubRepo, 200, HubStandIn::listing({{"m-Q4_K_M.gguf", 5}}));
    hub.hub.get("/api/models/someone/old-name", [](const httplib::Request&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", "/api/models/" + kHubRepo);
    });
    auto recorder = std::make_shared<Recorder>();
    std::vector<ModelFile> files;
    {
        platform::testsupport::ScopedRequestHook scope(recorder);
        files = HuggingFaceAPI({"https://huggingface.co", "hf_token", nullptr}).fetchGGUFFiles("someone/old-name");
    }

    EXPECT_EQ(files, (std::vector<ModelFile>{{"m-Q4_K_M.gguf", 5, "someone/old-name"}}));
    // Each hop shows in the network log and passes its refusals.
    EXPECT_EQ(recorder->sent, (std::vector<std::string>{"https://huggingface.co/api/models/someone/old-name",
                                  "https://huggingface.co:443/api/models/" + kHubRepo}));
    const auto requests = hub.hub.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests)
        EXPECT_EQ(request.headers.value("Authorization"), "Bearer hf_token") << request.path;
}
