#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinDict.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>

namespace zerrant {

namespace {

std::string_view pinyinBytesAsText(std::span<const uint8_t> data, size_t offset, size_t length)
{
    return std::string_view(reinterpret_cast<const char*>(data.data()) + offset, length);
}

// `count` length-prefixed strings from `pos`; the names are the failure
// names of one file ("singles" or "phrases").
MandarinPinyinDict::Readings readPinyinReadings(std::span<const uint8_t> data, size_t& pos, unsigned count, const std::string& file)
{
    MandarinPinyinDict::Readings readings;
    readings.reserve(count);
    const size_t size = data.size();
    for (unsigned i = 0; i < count; ++i) {
        if (pos >= size)
            throw MandarinPinyinDict::LoadError::truncated(file + " pinyin");
        const size_t length = data[pos];
        if (size < pos + 1 + length)
            throw MandarinPinyinDict::LoadError::truncated(file + " pinyin payload");
        const std::string_view text = pinyinBytesAsText(data, pos + 1, length);
        if (!platform::isValidUtf8(text))
            throw MandarinPinyinDict::LoadError::truncated(file + " pinyin utf8");
        readings.emplace_back(text);
        pos += 1 + length;
    }
    return readings;
}

} // namespace

MandarinPinyinDict::MandarinPinyinDict(std::unordered_map<std::string, Readings> phrases_,
    std::unordered_map<uint32_t, Readings> singles_)
    : phrases(std::move(phrases_))
    , singles(std::move(singles_))
{
    for (const auto& [phrase, readings] : phrases)
        maxPhraseCharCount = std::max(maxPhraseCharCount, static_cast<int>(platform::characterCount(phrase)));
}

MandarinPinyinDict::MandarinPinyinDict(const std::filesystem::path& singlesURL, const std::filesystem::path& phrasesURL)
{
    auto parsedSingles = parseSingles(platform::readFileBytes(singlesURL));
    auto parsedPhrases = parsePhrases(platform::readFileBytes(phrasesURL));
    *this = MandarinPinyinDict(std::move(parsedPhrases), std::move(parsedSingles));
}

std::unordered_map<uint32_t, MandarinPinyinDict::Readings> MandarinPinyinDict::parseSingles(std::span<const uint8_t> data)
{
    std::unordered_map<uint32_t, Readings> singles;
    const size_t size = data.size();
    size_t pos = 0;
    while (pos < size) {
        if (size < pos + 5)
            throw LoadError::truncated("singles");
        const uint32_t scalar = static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8
            | static_cast<uint32_t>(data[pos + 2]) << 16 | static_cast<uint32_t>(data[pos + 3]) << 24;
        const unsigned count = data[pos + 4];
        pos += 5;
        singles[scalar] = readPinyinReadings(data, pos, count, "singles");
    }
    return singles;
}

std::unordered_map<std::string, MandarinPinyinDict::Readings> MandarinPinyinDict::parsePhrases(std::span<const uint8_t> data)
{
    std::unordered_map<std::string, Readings> phrases;
    const size_t size = data.size();
    size_t pos = 0;
    while (pos < size) {
        if (size < pos + 3)
            throw LoadError::truncated("phrases");
        const size_t length = static_cast<size_t>(data[pos]) | static_cast<size_t>(data[pos + 1]) << 8;
        if (size < pos + 2 + length + 1)
            throw LoadError::truncated("phrases payload");
        const std::string_view phrase = pinyinBytesAsText(data, pos + 2, length);
        if (!platform::isValidUtf8(phrase))
            throw LoadError::truncated("phrases utf8");
        const unsigned count = data[pos + 2 + length];
        pos += 3 + length;
        phrases[std::string(phrase)] = readPinyinReadings(data, pos, count, "phrases");
    }
    return phrases;
}

} // namespace zerrant
