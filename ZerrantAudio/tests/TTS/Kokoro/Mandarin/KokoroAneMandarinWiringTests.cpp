/*
 * Drives a KokoroAneModelStore that was given an empty folder and never loaded, to pin down what
 * it refuses and what it keeps. The refusal depends on the variant: an English store rejects the
 * request as such, a Mandarin one because its repository is not initialised yet.
 */
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinCustomLexicon.h"

#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

using namespace zerrant;
using platform::testsupport::thrownError;

TEST(KokoroAneMandarinWiring, RefusesBeforeBuilding)
{
    platform::testsupport::TemporaryFolder folder;
    for (const auto& [variant, kind, message] : std::initializer_list<std::tuple<KokoroAneVariant, KokoroAneErrorKind, const char*>>{
             {KokoroAneVariant::english, KokoroAneErrorKind::inputProcessingFailed, "Mandarin G2P requested on a non-mandarin store"},
             {KokoroAneVariant::mandarin, KokoroAneErrorKind::modelNotLoaded, "Mandarin G2P (repo not initialized)"},
         }) {
        KokoroAneModelStore store(folder.path(), KokoroAneComputeUnits::defaultUnits(), variant);
        const auto error = thrownError<KokoroAneError>([&] { store.loadMandarinG2P(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), kind);
        EXPECT_EQ(error->message(), message);
        // A refused request must leave no half-built pipeline behind for later callers.
        EXPECT_FALSE(store.mandarinG2P());
    }
}

TEST(KokoroAneMandarinWiring, LexiconOutlivesUnload)
{
    platform::testsupport::TemporaryFolder folder;
    KokoroAneModelStore store(folder.path(), KokoroAneComputeUnits::defaultUnits(), KokoroAneVariant::mandarin);
    EXPECT_TRUE(store.mandarinCustomLexicon().isEmpty());
    const auto lexicon = MandarinCustomLexicon::parse("行 @ㄏㄤ2\n");
    store.setMandarinCustomLexicon(lexicon);
    // The lexicon came from the caller and not from the folder, so a later load could not bring it
    // back if unload dropped it.
    store.unload();
    EXPECT_EQ(store.mandarinCustomLexicon(), lexicon);
}
