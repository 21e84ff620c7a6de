#include "Platform/Files/AtomicFile.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Secrets/KeyStoreError.h"
#include "Platform/Secrets/SecretServiceKeyStore.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Uuid.h"
#include "VondrelMac/Keys/ApiKeyStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace vondrel;
using Provider = ApiKeyStore::Provider;
namespace fs = std::filesystem;

namespace {

// Runs against the real Secret Service of the test session, under a service
// name of its own so that parallel tests never share items.
class ApiKeys : public testing::Test {
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no D-Bus session: run through tools/test, which starts one with an unlocked keyring";
    }

    ApiKeyStore makeStore(std::shared_ptr<platform::KeyStore> keyStore = std::make_shared<platform::SecretServiceKeyStore>())
    {
        ApiKeyStore::Options options;
        options.environment = [this](const char* name) -> std::optional<std::string> {
            auto it = environment.find(name);
            return it == environment.end() ? std::nullopt : std::optional(it->second);
        };
        options.supportFolder = folder.path();
        options.service = service;
        return ApiKeyStore(std::move(keyStore), options);
    }

    void writeKeyFile(const char* name, const std::string& content) { platform::writeFileAtomically(folder / name, content); }

    std::map<std::string, std::string> environment;
    platform::testsupport::TemporaryFolder folder;
    std::string service = "duz.tolvane.vondrel.tests." + platform::Uuid::random().toString();
};

} // namespace

TEST_F(ApiKeys, EnvironmentWinsUnchangedUnlessEmpty)
{
    auto store = makeStore();
    store.keychainSave("sk-stored", "anthropic-api-key");

    environment["ANTHROPIC_API_KEY"] = "sk-env\n";
    EXPECT_EQ(store.loadAnthropicKey(), "sk-env\n");

    environment["ANTHROPIC_API_KEY"] = "";
    EXPECT_EQ(store.loadAnthropicKey(), "sk-stored");
    EXPECT_EQ(store.loadOpenAIKey(), std::nullopt);

    environment["OPENAI_API_KEY"] = "sk-openai-env";
    EXPECT_EQ(store.loadOpenAIKey(), "sk-openai-env");
}

TEST_F(ApiKeys, LegacyKeyFileMovesIntoTheSecretStoreOnce)
{
    auto store = makeStore();
    writeKeyFile("anthropic-key.txt", "  sk-legacy\n");
    writeKeyFile("openai-key.txt", "sk-openai-legacy\r\n");

    EXPECT_EQ(store.loadAnthropicKey(), "sk-legacy");
    EXPECT_FALSE(fs::exists(folder / "anthropic-key.txt"));
    EXPECT_EQ(store.keychainRead("anthropic-api-key"), "sk-legacy");
    EXPECT_EQ(store.loadAnthropicKey(), "sk-legacy") << "served by the secret store from now on";

    EXPECT_EQ(store.loadOpenAIKey(), "sk-openai-legacy");
    EXPECT_FALSE(fs::exists(folder / "openai-key.txt"));
    EXPECT_EQ(store.keychainRead("openai-api-key"), "sk-openai-legacy");
}

TEST_F(ApiKeys, BlankOrUnreadableKeyFilesGiveNoKeyAndStay)
{
    auto store = makeStore();
    writeKeyFile("anthropic-key.txt", "\n\n  \n");
    EXPECT_EQ(store.loadAnthropicKey(), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "anthropic-key.txt"));

    writeKeyFile("openai-key.txt", "sk-\xff\xfe");
    EXPECT_EQ(store.loadOpenAIKey(), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "openai-key.txt"));
    EXPECT_EQ(store.keychainRead("openai-api-key"), std::nullopt);
}

TEST_F(ApiKeys, FailedMoveStillServesTheKeyAndKeepsTheFile)
{
    auto memory = std::make_shared<platform::InMemoryKeyStore>();
    memory->failSaves(std::pair{platform::KeyStoreError::Kind::saveFailed, -4});
    auto store = makeStore(memory);
    writeKeyFile("anthropic-key.txt", "sk-legacy\n");

    EXPECT_EQ(store.loadAnthropicKey(), "sk-legacy");
    EXPECT_TRUE(fs::exists(folder / "anthropic-key.txt"));

    memory->failSaves(std::nullopt);
    EXPECT_EQ(store.loadAnthropicKey(), "sk-legacy");
    EXPECT_FALSE(fs::exists(folder / "anthropic-key.txt")) << "the move is retried at the next look-up";
    EXPECT_EQ(memory->read(service, "anthropic-api-key"), "sk-legacy");
}

TEST_F(ApiKeys, SavingTrimsReplacesAndDeletesTheKeyFileButIgnoresBlankInput)
{
    auto store = makeStore();
    writeKeyFile("openai-key.txt", "sk-old");

    EXPECT_FALSE(store.saveKey(Provider::openAI, " \n\t "));
    EXPECT_EQ(store.keychainRead("openai-api-key"), std::nullopt);
    EXPECT_TRUE(fs::exists(folder / "openai-key.txt"));

    EXPECT_TRUE(store.saveKey(Provider::openAI, "  sk-typed  "));
    EXPECT_EQ(store.keychainRead("openai-api-key"), "sk-typed");
    EXPECT_FALSE(fs::exists(folder / "openai-key.txt"));

    EXPECT_TRUE(store.saveKey(Provider::openAI, "sk-newer"));
    EXPECT_EQ(store.loadOpenAIKey(), "sk-newer");
    EXPECT_EQ(store.keychainRead("anthropic-api-key"), std::nullopt);
}
