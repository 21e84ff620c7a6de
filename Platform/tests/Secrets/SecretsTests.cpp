/*
 * Drives the Secret Service store against a live keyring and against a dead bus, then checks the
 * error text and the in-memory store. The fixture skips its tests when the environment names no
 * session bus; the unreachable case sets its own environment and uses no fixture. Keyring tests
 * take unique account names, while the in-memory test can use fixed ones because its store starts
 * empty.
 */
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Secrets/KeyStoreError.h"
#include "Platform/Secrets/SecretServiceKeyStore.h"
#include "Platform/Values/Uuid.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

const std::string kService = "duz.tolvane.vondrel.tests";

// Every test uses accounts of its own: tests run in parallel against one keyring.
std::string freshAccount(const char* name)
{
    return std::string(name) + "-" + Uuid::random().toString();
}

class SecretService : public testing::Test {
protected:
    void SetUp() override
    {
        // An empty address counts as unset. A skip in SetUp also keeps the test body from running.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no D-Bus session: run through tools/test, which starts one with an unlocked keyring";
    }
    SecretServiceKeyStore store;
};

} // namespace

TEST_F(SecretService, SavedSecretReadsBackAndASecondSaveReplacesIt)
{
    const auto account = freshAccount("roundtrip");
    // The random suffix makes this first read reliable: entries left by an earlier run have other
    // account names.
    EXPECT_EQ(store.read(kService, account), std::nullopt);

    store.save("sk-first \xE2\x9C\x93", kService, account);
    EXPECT_EQ(store.read(kService, account), "sk-first \xE2\x9C\x93");

    store.save("sk-second", kService, account);
    EXPECT_EQ(store.read(kService, account), "sk-second");
}

TEST_F(SecretService, AccountsAndServicesAreSeparateItems)
{
    const auto a = freshAccount("a");
    const auto b = freshAccount("b");
    store.save("value-a", kService, a);
    store.save("value-b", kService, b);
    // The account is the one from the first save, so only the service tells the two items apart.
    store.save("other-service", kService + ".other", a);

    EXPECT_EQ(store.read(kService, a), "value-a");
    EXPECT_EQ(store.read(kService, b), "value-b");
    EXPECT_EQ(store.read(kService + ".other", a), "other-service");
}

TEST(SecretServiceUnreachable, ReadsAsMissingAndSavingThrowsTheSaveFailure)
{
    // Point libsecret at a bus that does not exist, and leave it no display
    // to autolaunch one from. The suite runs in a process of its own
    // (OWN_PROCESS in CMakeLists.txt): libsecret keeps its first connection.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vondrel-bus", 1);
    ::unsetenv("DISPLAY");
    // Built after the environment is changed, so that its first use sees the dead address.
    SecretServiceKeyStore store;

    // A failed lookup reads as a missing secret, but a failed save throws.
    EXPECT_EQ(store.read(kService, "anthropic-api-key"), std::nullopt);
    try {
        store.save("sk-1", kService, "anthropic-api-key");
        FAIL() << "saving without a Secret Service succeeded";
    } catch (const KeyStoreError& error) {
        EXPECT_EQ(error.kind(), KeyStoreError::Kind::saveFailed);
        // The number comes from the error itself, so the test fixes the wording without fixing a
        // status.
        EXPECT_EQ(std::string(error.what()), "Keychain save failed (status " + std::to_string(error.status()) + ")");
        EXPECT_FALSE(error.detail().empty());
    }
}

TEST(KeyStoreErrorText, NamesTheFailedStepAndTheSignedStatus)
{
    EXPECT_STREQ(KeyStoreError(KeyStoreError::Kind::updateFailed, -25299).what(), "Keychain update failed (status -25299)");
    EXPECT_STREQ(KeyStoreError(KeyStoreError::Kind::saveFailed, 2).what(), "Keychain save failed (status 2)");
}

TEST(InMemoryKeyStoreTest, StoresPerServiceAndAccountAndFailsOnDemand)
{
    InMemoryKeyStore store;
    store.save("one", "s", "a");
    store.save("two", "s", "a");
    EXPECT_EQ(store.read("s", "a"), "two");
    EXPECT_EQ(store.read("s", "b"), std::nullopt);

    store.failSaves(std::pair{KeyStoreError::Kind::updateFailed, -1});
    EXPECT_THROW(store.save("three", "s", "a"), KeyStoreError);
    EXPECT_EQ(store.read("s", "a"), "two");
    // Three saves were tried, and the refused one counts too although it left "two" in place.
    EXPECT_EQ(store.saveCount(), 3);
}
