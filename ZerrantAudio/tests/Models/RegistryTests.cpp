#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace zerrant;
using platform::testsupport::ScopedEnvironment;

namespace {

struct RegistryEnvironment {
    ScopedEnvironment registry{"REGISTRY_URL", std::nullopt};
    ScopedEnvironment model{"MODEL_REGISTRY_URL", std::nullopt};
    ScopedEnvironment https{"https_proxy", std::nullopt};
    ScopedEnvironment http{"http_proxy", std::nullopt};
    ScopedEnvironment upper{"HTTPS_PROXY", std::nullopt};
    RegistryEnvironment() { ModelRegistry::setBaseURL(std::nullopt); }
    ~RegistryEnvironment() { ModelRegistry::setBaseURL(std::nullopt); }
};

} // namespace

TEST(ModelRegistry, BasePrecedenceAndAssembly)
{
    RegistryEnvironment clean;
    const std::string repo = remotePath(Repo::vad);
    const std::string file = "silero-vad-unified-256ms-v6.0.0.mlmodelc/coremldata.bin";
    EXPECT_EQ(ModelRegistry::resolveModelURL(repo, file),
        "https://huggingface.co/ZerrantInference/silero-vad-coreml/resolve/main/" + file);

    {
        ScopedEnvironment second("MODEL_REGISTRY_URL", "http://second.test");
        EXPECT_EQ(ModelRegistry::baseURL(), "http://second.test");
        ScopedEnvironment first("REGISTRY_URL", "http://first.test/");
        EXPECT_EQ(ModelRegistry::apiModelsURL("o/r", "tree/main/sub"), "http://first.test//api/models/o/r/tree/main/sub");
        ModelRegistry::setBaseURL("http://override.test:8080");
        EXPECT_EQ(ModelRegistry::baseURL(), "http://override.test:8080");
        ModelRegistry::setBaseURL(std::nullopt);
    }
    {
        ScopedEnvironment empty("REGISTRY_URL", "");
        EXPECT_EQ(ModelRegistry::resolveModelURL("o/r", "a.json"), "/o/r/resolve/main/a.json");
    }
    EXPECT_EQ(ModelRegistry::datasetResolveBase("o/d"), "https://huggingface.co/datasets/o/d/resolve/main");
    EXPECT_EQ(ModelRegistry::resolveDatasetURL("o/d", "x.txt"), "https://huggingface.co/datasets/o/d/resolve/main/x.txt");
    EXPECT_EQ(ModelRegistry::apiDatasetsURL("o/d", "tree/main"), "https://huggingface.co/api/datasets/o/d/tree/main");

    try {
        ModelRegistry::resolveModelURL("o/r", "a file.json");
        ADD_FAILURE() << "a blank was accepted";
    } catch (const ModelRegistry::Error& error) {
        EXPECT_STREQ(error.what(), "Invalid URL construction: https://huggingface.co/o/r/resolve/main/a file.json");
    }
}

TEST(ModelRegistry, ProxiesFromTheEnvironmentNeverShowCredentials)
{
    RegistryEnvironment clean;
    std::vector<std::string> messages;
    platform::ScopedLogSink scope([&](const platform::LogRecord& r) { messages.push_back(r.message); },
        platform::LogLevel::debug);
    EXPECT_EQ(ModelRegistry::proxyConfiguration(), std::nullopt);

    struct Case {
        std::optional<std::string> https, http, upper;
        std::optional<ModelRegistry::ProxyConfiguration> expected;
        std::vector<std::string> lines;
    };
    using P = platform::ProxyServer;
    const Case cases[] = {
        {"http://proxy.test:3128", std::nullopt, std::nullopt, ModelRegistry::ProxyConfiguration{P{"proxy.test", 3128}, {}},
            {"Configured HTTPS proxy: proxy.test:3128"}},
        {"http://proxy.test", std::nullopt, std::nullopt, std::nullopt, {"Invalid HTTPS proxy URL: http://proxy.test"}},
        {"http://alice:s3cret@proxy.test", "http://bob:hunter2@[::1]:8080/x", std::nullopt,
            ModelRegistry::ProxyConfiguration{{}, P{"::1", 8080}},
            {"Invalid HTTPS proxy URL: http://proxy.test", "Configured HTTP proxy: ::1:8080"}},
        {std::nullopt, std::nullopt, "http://upper.test:1", std::nullopt, {}},
        {"proxy.test:3128", std::nullopt, std::nullopt, std::nullopt, {"Invalid HTTPS proxy URL: proxy.test:3128"}},
    };
    for (const auto& c : cases) {
        ScopedEnvironment https("https_proxy", c.https);
        ScopedEnvironment http("http_proxy", c.http);
        ScopedEnvironment upper("HTTPS_PROXY", c.upper);
        messages.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ModelRegistry::proxyConfiguration(), c.expected) << c.https.value_or("-");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages, c.lines);
        for (const char* secret : {"s3cret", "hunter2", "alice", "bob"}) {
            EXPECT_EQ(err.find(secret), std::string::npos);
            for (const auto& message : messages)
                EXPECT_EQ(message.find(secret), std::string::npos);
        }
    }
    EXPECT_EQ(ModelRegistry::proxySettings("http://p.test:1", "SOCKS"), std::nullopt);
}
