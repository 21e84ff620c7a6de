#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrText.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"

#include "Platform/Text/UnicodeText.h"
#include "Platform/Tokenizers/ByteLevelAlphabet.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>

namespace zerrant::Qwen3AsrText {

namespace {

// The length of a UTF-8 sequence that is cut short at the end of `bytes`,
// or 0 when the bytes end on a whole character (or a plainly bad one).
size_t cutCharacterLength(std::string_view bytes)
{
    for (size_t back = 1; back <= std::min<size_t>(3, bytes.size()); ++back) {
        const auto start = bytes.size() - back;
        const auto byte = static_cast<unsigned char>(bytes[start]);
        if ((byte & 0xC0) == 0x80)
            continue;
        // A lead byte: cut when its whole run so far is a valid beginning.
        const bool lead = byte >= 0xC2 && byte <= 0xF4;
        return lead && platform::utf8SequenceAt(bytes, start) == -int(back) ? back : 0;
    }
    return 0;
}

} // namespace

std::string transcript(std::span<const int32_t> generatedIds, const std::unordered_map<int32_t, std::string>& vocabulary,
    bool cutByBudget)
{
    auto ids = generatedIds;
    const auto marker = std::find(ids.begin(), ids.end(), Qwen3AsrConfig::asrTextTokenId);
    if (marker != ids.end())
        ids = ids.subspan(size_t(marker - ids.begin()) + 1);

    std::string bytes;
    for (const auto id : ids) {
        const auto piece = vocabulary.find(id);
        if (piece == vocabulary.end())
            continue;
        const std::string_view text = piece->second;
        for (size_t i = 0; i < text.size();) {
            const int length = platform::utf8SequenceAt(text, i);
            const auto step = size_t(length > 0 ? length : -length);
            if (length > 0)
                if (const auto byte = platform::tokenizers::characterToByte(text.substr(i, step)))
                    bytes += char(*byte);
            i += step;
        }
    }
    if (cutByBudget)
        bytes.resize(bytes.size() - cutCharacterLength(bytes));
    return platform::trimmingWhitespace(platform::decodeLossy(bytes));
}

} // namespace zerrant::Qwen3AsrText
