#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Common/MultilingualG2PError.h"
#include "ZerrantAudio/TTS/Common/MultilingualG2PLanguage.h"

#include "Platform/ML/CompiledModel.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {

// One word of nine languages to phoneme characters with a byte-level
// encoder-decoder: the encoder reads "<tag>: word" as bytes + 3, the decoder
// writes the phonemes back one byte per token. The models come from
// Models/"kokoro", else from Models/"charsiu-g2p-byt5", which
// DownloadUtils::downloadRepo(Repo::multilingualG2p, …) fills; nothing is
// downloaded here. One mutex covers a whole load and a whole word.
class MultilingualG2PModel {
public:
    static constexpr int32_t padTokenId = 0;
    static constexpr int32_t eosTokenId = 1;
    static constexpr int32_t byteOffset = 3;
    static constexpr int maxDecodeSteps = 128;

    static MultilingualG2PModel& shared();
    MultilingualG2PModel();

    void load() { loadIfNeeded(); }
    // Throws MultilingualG2PError, platform::FileError and platform::ModelError.
    void loadIfNeeded();
    // Nothing when the decoded bytes are not UTF-8 or decode to nothing, or
    // when loading failed while CI is set (after one warning).
    std::optional<std::vector<std::string>> phonemize(std::string_view word, MultilingualG2PLanguage language);

private:
    void loadLocked();
    std::filesystem::path modelFolder() const;

    std::mutex mutex_;
    AppLogger logger_;
    std::optional<platform::CompiledModel> encoder_;
    std::optional<platform::CompiledModel> decoder_;
};

} // namespace zerrant
