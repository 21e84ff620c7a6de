/*
 * Generates a byte-level tokenizer whose special tokens sit at fixed ids, either as JSON text for
 * a model folder or as a ready wrapper. Both forms come from tokenizerJson(), so they number the
 * shared pieces alike; only the text form can take further merges.
 */
#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include "Platform/Tokenizers/Testing/TokenizerFiles.h"

#include <cstdio>

namespace quarlek::testsupport {
namespace {

// The language tokens in vocabulary order.
const char* const kLanguages[] = {"en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt", "tr", "pl", "ca", "nl", "ar",
    "sv", "it", "id", "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro", "da", "hu", "ta", "no", "th", "ur", "hr",
    "bg", "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv", "bn", "sr", "az", "sl", "kn", "et", "mk", "br", "eu",
    "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw", "gl", "mr", "pa", "si", "km", "sn", "yo", "so", "af", "oc", "ka",
    "be", "tg", "sd", "gu", "am", "yi", "lo", "uz", "fo", "ht", "ps", "tk", "nn", "mt", "sa", "lb", "my", "bo", "tl",
    "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su"};

// Ids are handed out by counting, so the order of the blocks below is the layout: end of text
// 50257, start 50258, languages 50259 to 50357, six controls 50358 to 50363, time tokens 50364 to
// 51864. Adding or moving one entry shifts all that follow.
platform::Json tokenizerJson(const std::vector<std::pair<std::string, std::string>>& moreMerges = {})
{
    std::vector<platform::testsupport::TestAddedToken> added;
    int64_t id = 50257;
    added.push_back({id++, "<|endoftext|>"});
    added.push_back({id++, "<|startoftranscript|>"});
    for (const char* code : kLanguages)
        added.push_back({id++, std::string("<|") + code + "|>"});
    for (const char* control : {"<|translate|>", "<|transcribe|>", "<|startoflm|>", "<|startofprev|>",
             "<|nospeech|>", "<|notimestamps|>"})
        added.push_back({id++, control});
    for (int step = 0; step <= 1500; ++step) {
        char text[16];
        // Two decimals keep the texts distinct at 0.02 s a step: step 40 gives "<|0.80|>". The
        // longest, "<|30.00|>", fits the buffer.
        std::snprintf(text, sizeof text, "<|%.2f|>", step * 0.02);
        added.push_back({id++, text});
    }
    // Each merge builds on the piece before it. With the 256 single bytes at ids 0 to 255, "
    // Hello" is the fifth merge and gets 260, " world" the tenth and gets 265, which kHelloToken
    // and kWorldToken rely on.
    std::vector<std::pair<std::string, std::string>> merges{{" ", "H"}, {" H", "e"}, {" He", "l"},
        {" Hel", "l"}, {" Hell", "o"}, {" ", "w"}, {" w", "o"}, {" wo", "r"}, {" wor", "l"}, {" worl", "d"}};
    // Extra merges go last so that those ids stay put.
    merges.insert(merges.end(), moreMerges.begin(), moreMerges.end());
    return platform::testsupport::byteLevelTokenizerJson(merges, added);
}

} // namespace

std::string whisperTestTokenizerJson(const std::vector<std::pair<std::string, std::string>>& moreMerges)
{
    return platform::writeJson(tokenizerJson(moreMerges));
}

std::shared_ptr<const WhisperTokenizerWrapper> whisperTestTokenizer()
{
    // The parsed tokenizer is built once and shared; each call makes a new wrapper around it.
    static const auto tokenizer = std::make_shared<platform::Tokenizer>(platform::Tokenizer::fromJson(tokenizerJson()));
    return std::make_shared<WhisperTokenizerWrapper>(tokenizer, std::nullopt,
        [](std::string_view) { return std::optional<std::string>("en"); });
}

} // namespace quarlek::testsupport
