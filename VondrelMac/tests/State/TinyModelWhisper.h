#pragma once

#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Testing/ScopedEnvironment.h"
#include "Quarlek/Testing/LoopbackModelHub.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vondrel::test {

// The program's own recogniser behind the fake's bookkeeping: loadModel
// notes the name, transcribe the file and language, and both then run the
// real engine, which downloads from the loopback Hub into a folder of its
// own (the Hub client's caches folder, moved while this lives).
class TinyModelWhisper : public FakeWhisper {
public:
    struct Request {
        std::filesystem::path file;
        std::optional<std::string> language;
    };

    explicit TinyModelWhisper(const std::filesystem::path& caches)
        : caches_("XDG_CACHE_HOME", caches.string())
    {
    }

    void loadModel(const std::string& modelName) override
    {
        FakeWhisper::loadModel(modelName);
        QuarlekEngine::loadModel(modelName);
    }

    std::vector<TranscribedSegment> transcribe(const std::filesystem::path& file, const std::optional<std::string>& prompt,
        const std::optional<std::string>& language) override
    {
        {
            std::lock_guard lock(mutex);
            requests_.push_back({file, language});
        }
        return QuarlekEngine::transcribe(file, prompt, language);
    }

    std::vector<Request> requestsSoFar()
    {
        std::lock_guard lock(mutex);
        return requests_;
    }

    quarlek::testsupport::LoopbackModelHub hub;

private:
    platform::testsupport::ScopedEnvironment caches_;
    std::vector<Request> requests_;
};

} // namespace vondrel::test
