/*
 * Gives the PocketTTS tests their surroundings: one fixture writes the tiny pack to disk and loads
 * a store from it directly, the other serves the pack over a loopback hub so that downloading runs
 * too. Both work in temporary folders. Members are destroyed in reverse order of declaration, so
 * their order decides which object outlives which.
 */
#pragma once

#include "PocketTinyPack.h"

#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsModelStore.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizer.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace zerrant::testsupport {

// The tiny pack in a private cache folder, and a loaded store bound as the
// synthesizer's context.
class PocketLocalPackTest : public ::testing::Test {
protected:
    std::filesystem::path packDirectory() const { return cache.path() / "Models" / "pocket-tts" / "v2" / "english"; }
    void writePack(const PocketTinyPack::Options& options = {}) { PocketTinyPack::writePack(packDirectory(), options); }
    // Can be called again within a test, which ends the earlier returned reference. The scope
    // refers to the store, so it goes first, then the store, and the pack's files are rewritten
    // after both.
    PocketTtsModelStore& loadedStore(const PocketTinyPack::Options& options = {})
    {
        scope.reset();
        store.reset();
        writePack(options);
        store = std::make_unique<PocketTtsModelStore>(PocketTtsLanguage::english, cache.path(), PocketTtsPrecision::fp16);
        store->loadIfNeeded();
        scope = std::make_unique<PocketTtsSynthesizer::ModelStoreScope>(*store);
        return *store;
    }

    platform::testsupport::TemporaryFolder cache;
    std::unique_ptr<PocketTtsModelStore> store;
    std::unique_ptr<PocketTtsSynthesizer::ModelStoreScope> scope;
};

// The pack served by a loopback hub, the TTS cache in a fresh folder.
class PocketHubTest : public ::testing::Test {
protected:
    void SetUp() override { ModelRegistry::setBaseURL(hub.baseUrl()); }
    // The base URL is static state, so it is cleared here to keep this hub's address from reaching
    // the next test.
    void TearDown() override { ModelRegistry::setBaseURL(std::nullopt); }
    void serve(const PocketTinyPack::Options& options = {}) { PocketTinyPack::serve(hub, scratch.path(), options); }
    std::filesystem::path repository() const { return home.path() / "zerrantaudio" / "Models" / "pocket-tts"; }
    std::filesystem::path pack() const { return repository() / "v2" / "english"; }

    platform::testsupport::TemporaryFolder home;
    platform::testsupport::TemporaryFolder scratch;
    // Reads home.path() while the fixture is being built, so home has to stay declared above it.
    platform::testsupport::ScopedEnvironment cacheHome{"XDG_CACHE_HOME", home.path().string()};
    platform::testsupport::ScopedEnvironment token{"HF_TOKEN", std::nullopt};
    platform::testsupport::LoopbackHub hub;
};

} // namespace zerrant::testsupport
