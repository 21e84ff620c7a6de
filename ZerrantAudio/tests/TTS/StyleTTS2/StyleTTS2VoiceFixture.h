#pragma once

#include "StyleTTS2TinyModels.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zerrant::testsupport {

// A loopback registry (REGISTRY_URL) serving the tiny voice (and the kokoro repository
// when a test asks), a private synthesis cache and a folder of the test's
// own ("base"); every line logged is recorded.
class StyleTTS2VoiceTest : public ::testing::Test {
protected:
    void SetUp() override { StyleTTS2TinyModels::serveVoice(hub, variant()); }
    virtual StyleTTS2TinyModels::Variant variant() const { return StyleTTS2TinyModels::Variant::standard; }

    std::filesystem::path base() const { return folder.path() / "models"; }
    std::filesystem::path repo() const { return base() / "styletts2"; }
    std::filesystem::path defaultCache() const { return cache.path() / "zerrantaudio" / "Models"; }
    size_t voiceFileRequests(const std::string& file) const
    {
        return hub.fileRequests("ZerrantInference/StyleTTS-2-coreml", "iteration_3/compiled/" + file);
    }

    platform::testsupport::LoopbackHub hub;
    platform::testsupport::ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    platform::testsupport::TemporaryFolder folder;
    platform::testsupport::TemporaryFolder cache;
    platform::testsupport::ScopedEnvironment redirected{"XDG_CACHE_HOME", cache.path().string()};
    platform::testsupport::ScopedEnvironment ci{"CI", std::nullopt};
    platform::testsupport::ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    platform::testsupport::RecordedLog log;
};

// The error `body` must throw: of this kind, and of this text unless empty.
inline void expectVoiceError(const std::function<void()>& body, StyleTTS2ErrorKind kind, const std::string& text = {})
{
    try {
        body();
        ADD_FAILURE() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
        if (!text.empty()) {
            EXPECT_EQ(std::string(error.what()), text);
        }
    }
}

} // namespace zerrant::testsupport
