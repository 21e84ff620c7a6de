#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Keys/ApiKeyStore.h"

#include <gtest/gtest.h>

using namespace vondrel;

// The card's Save is enabled exactly for what the store keeps.
TEST(KeyCardRules, SaveIsEnabledExactlyWhenTheStoreWouldKeepTheKey)
{
    platform::testsupport::TemporaryFolder folder;
    ApiKeyStore::Options options;
    options.environment = [](const char*) { return std::optional<std::string>(); };
    options.supportFolder = folder.path();
    const ApiKeyStore store(std::make_shared<platform::InMemoryKeyStore>(), options);
    const std::vector<std::string> typed{
        "", " ", "\t\n\r ", "\n", "\u3000", "\u00a0", "sk-ant-1", " sk-ant-1\n", "a b", "\v\f",
    };
    for (const std::string& text : typed) {
        const bool kept = store.saveKey(ApiKeyStore::Provider::anthropic, text);
        EXPECT_EQ(AIArea::isBlankKey(QString::fromStdString(text)), !kept) << '"' << text << '"';
    }
}

TEST(KeyCardRules, OnlyTheOpenAIModelsAskForTheOpenAIKey)
{
    const std::vector<std::pair<const char*, bool>> cases{
        {"localFast", false}, {"localBest", false}, {"haiku", false}, {"sonnet", false}, {"opus", false},
        {"gpt4o", true}, {"gpt4oMini", true}, {"gpt-4o", false}, {"", false},
    };
    for (const auto& [model, openAI] : cases)
        EXPECT_EQ(AIArea::keyCardServesOpenAI(model), openAI) << model;
}
