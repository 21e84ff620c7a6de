/*
 * Maps an asset's file name to a function that test-parses the file's body. Each returned function
 * runs the real reader on the body and drops the result, so a bad body shows itself as the
 * reader's exception and a good one as a plain return. The caller picks the function by name first
 * and runs it on the bytes later.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinAssetCheck.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinBertTokenizer.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinJiebaHmmTables.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinDict.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPolyphoneCatalog.h"

#include "Platform/Files/FileError.h"
#include "Platform/Values/Utf8.h"

#include <cstdint>
#include <span>

namespace zerrant {

namespace {

namespace constants = KokoroAneConstants;

// A view into body, not a copy: it must not outlive the string.
std::span<const uint8_t> assetBytes(const std::string& body)
{
    return {reinterpret_cast<const uint8_t*>(body.data()), body.size()};
}

void requireUtf8Asset(const std::string& body, std::string_view fileName)
{
    if (!platform::isValidUtf8(body))
        throw platform::FileError(std::string(fileName), "The file is not valid UTF-8 text");
}

} // namespace

MandarinAssetBodyCheck mandarinAssetCheck(std::string_view fileName)
{
    // The jieba tables are checked one at a time, the others standing in valid.
    static const std::vector<uint8_t> validStart(16), validTrans(64);
    if (fileName == constants::pinyinSingleFile)
        return [](const std::string& body) { MandarinPinyinDict::parseSingles(assetBytes(body)); };
    if (fileName == constants::pinyinPhrasesFile)
        return [](const std::string& body) { MandarinPinyinDict::parsePhrases(assetBytes(body)); };
    // validStart and validTrans are static, so these lambdas use them without a capture and still
    // work after mandarinAssetCheck has returned.
    if (fileName == constants::jiebaHmmStartFile)
        return [](const std::string& body) { MandarinJiebaHmmTables(assetBytes(body), validTrans, {}); };
    if (fileName == constants::jiebaHmmTransFile)
        return [](const std::string& body) { MandarinJiebaHmmTables(validStart, assetBytes(body), {}); };
    if (fileName == constants::jiebaHmmEmitFile)
        return [](const std::string& body) { MandarinJiebaHmmTables(validStart, validTrans, assetBytes(body)); };
    if (fileName == constants::g2pwVocabFile)
        return [](const std::string& body) {
            // parse does not test the encoding itself; on the normal path load does that before
            // calling it.
            requireUtf8Asset(body, constants::g2pwVocabFile);
            MandarinBertTokenizer::parse(body, std::string(constants::g2pwVocabFile));
        };
    if (fileName == constants::polyphonicCharsFile)
        return [](const std::string& body) {
            requireUtf8Asset(body, constants::polyphonicCharsFile);
            MandarinPolyphoneCatalog{body};
        };
    // An empty std::function: test it before the call, since calling it throws
    // std::bad_function_call.
    return {};
}

} // namespace zerrant
