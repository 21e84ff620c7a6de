#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

// Reads a language pack's constants_bin folder: the embeddings, the
// tokenizer and the voices stored as per-layer cache snapshots in
// safetensors files. Keeps no state; every call reads its files afresh and
// returns nothing partial. File-reading failures are platform::FileError.
namespace PocketTtsConstantsLoader {

enum class LoadErrorKind {
    fileNotFound,
    invalidSize,
    malformed,
    tokenizerLoadFailed
};

// what() is the description form: invalidSize("bos_emb", expected: 32, actual: 31).
class LoadError : public platform::KindedError<LoadError, LoadErrorKind> {
public:
    static LoadError fileNotFound(std::string name);
    static LoadError invalidSize(std::string what, int64_t expected, int64_t actual);
    static LoadError malformed(std::string message);
    static LoadError tokenizerLoadFailed(std::string description);

    int64_t expected() const { return expected_; }
    int64_t actual() const { return actual_; }

    static constexpr platform::RawValueTable<Kind, 4> kindNames{"PocketTtsConstantsLoader.LoadError", {{
                                                                                                          {Kind::fileNotFound, "fileNotFound"},
                                                                                                          {Kind::invalidSize, "invalidSize"},
                                                                                                          {Kind::malformed, "malformed"},
                                                                                                          {Kind::tokenizerLoadFailed, "tokenizerLoadFailed"},
                                                                                                      }}};

private:
    LoadError(Kind kind, std::string message, const std::string& text, int64_t expected = 0, int64_t actual = 0)
        : KindedError(kind, std::move(message), text)
        , expected_(expected)
        , actual_(actual)
    {
    }
    int64_t expected_;
    int64_t actual_;
};

struct SafetensorsTensor {
    std::string dtype;
    std::vector<int64_t> shape;
    int64_t byteOffset = 0; // absolute, in the file
    int64_t byteCount = 0;
    bool operator==(const SafetensorsTensor&) const = default;
};

// The bundle of packDirectory/constants_bin. Throws LoadError, FileError.
PocketTtsConstantsBundle load(const std::filesystem::path& packDirectory);
// packDirectory/constants_bin/<cleaned name>.safetensors as a voice whose
// snapshot is filled. Throws LoadError, FileError.
PocketTtsVoiceData loadVoice(const std::string& name, const std::filesystem::path& packDirectory);

// The optional 1024 values of constantsFolder/bos_before_voice.bin.
std::optional<std::vector<float>> loadBosBeforeVoice(const std::filesystem::path& constantsFolder);
// Every tensor of a safetensors file; texts begin with `name`. Entries whose
// bytes would lie outside the file are refused, never read.
std::map<std::string, SafetensorsTensor> parseSafetensorsHeader(std::span<const uint8_t> data, const std::string& name);
PocketTtsVoiceCacheSnapshot loadVoiceCacheSnapshot(const std::filesystem::path& file, const std::string& name);
// The same over bytes already read.
PocketTtsVoiceCacheSnapshot parseVoiceCacheSnapshot(std::span<const uint8_t> data, const std::string& name);

// Only letters, numbers and "_" of the name, in order.
std::string cleanedVoiceName(const std::string& name);

} // namespace PocketTtsConstantsLoader

} // namespace zerrant
