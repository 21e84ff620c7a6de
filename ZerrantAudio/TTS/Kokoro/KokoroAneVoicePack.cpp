/*
 * Loads a voice's style table from raw floats and picks the row that suits a phoneme count.
 * contentsOf reads the file and passes its bytes to fromBytes, which copies them into floats and
 * ends in the constructor, so all three share its element count check. styleVectors relies on that
 * count when it indexes into storage.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVoicePack.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"

#include "Platform/Files/AtomicFile.h"

#include <algorithm>
#include <cstring>

namespace zerrant {

namespace {

constexpr size_t packValueCount = size_t(KokoroAneConstants::voicePackRowCount) * KokoroAneConstants::styleDimension;
constexpr int64_t halfWidth = KokoroAneConstants::styleDimension / 2;

} // namespace

KokoroAneVoicePack::KokoroAneVoicePack(std::vector<float> values)
    : storage(std::move(values))
{
    if (storage.size() != packValueCount)
        throw KokoroAneError::invalidVoicePack(
            "expected " + std::to_string(packValueCount) + " fp32 elements, got " + std::to_string(storage.size()));
}

KokoroAneVoicePack KokoroAneVoicePack::fromBytes(std::string_view bytes)
{
    if (bytes.size() % sizeof(float) != 0)
        throw KokoroAneError::invalidVoicePack(
            "file size " + std::to_string(bytes.size()) + " is not a multiple of sizeof(Float)=" + std::to_string(sizeof(float)));
    std::vector<float> values(bytes.size() / sizeof(float));
    // An empty input passes the size test above, skips the copy and is then refused by the
    // constructor.
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), bytes.size());
    return KokoroAneVoicePack(std::move(values));
}

KokoroAneVoicePack KokoroAneVoicePack::contentsOf(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file))
        throw KokoroAneError::voicePackMissing(file);
    return fromBytes(platform::readFile(file));
}

KokoroAneVoicePack::Styles KokoroAneVoicePack::styleVectors(int64_t phonemeCount) const
{
    const auto row = std::clamp<int64_t>(phonemeCount - 1, 0, KokoroAneConstants::voicePackRowCount - 1);
    const auto start = storage.begin() + row * KokoroAneConstants::styleDimension;
    // Prosody, the second half, comes first to match Styles. For 3 phonemes, row 2 starts at 512:
    // prosody takes 640 to 767, timbre 512 to 639.
    return {std::vector<float>(start + halfWidth, start + 2 * halfWidth), std::vector<float>(start, start + halfWidth)};
}

} // namespace zerrant
