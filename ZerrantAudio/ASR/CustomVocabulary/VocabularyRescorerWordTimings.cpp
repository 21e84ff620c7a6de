// Words and their times from the transcriber's token pieces.
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "Platform/Text/TextCase.h"

namespace zerrant {

bool VocabularyRescorer::isWordBoundary(std::string_view token)
{
    return token.starts_with(wordStartMark) || token.starts_with(' ');
}

std::string VocabularyRescorer::stripWordBoundaryPrefix(std::string_view token)
{
    // Taking substr(1) of an empty view would throw std::out_of_range.
    if (token.empty())
        return {};
    // Without the mark, one byte is removed unchecked, so callers must have confirmed the token
    // with isWordBoundary first; a plain piece would lose its first byte.
    return std::string(token.substr(token.starts_with(wordStartMark) ? wordStartMark.size() : 1));
}

std::vector<VocabularyRescorer::WordTiming> VocabularyRescorer::buildWordTimings(
    const std::vector<TokenTiming>& tokenTimings)
{
    std::vector<WordTiming> words;
    WordTiming current;
    auto close = [&words, &current] {
        std::string text = platform::trimmingHorizontalWhitespace(current.word);
        // Drops words that are only blanks, and makes the first close() harmless, when no word is
        // open yet.
        if (!text.empty())
            words.push_back({std::move(text), current.startTime, current.endTime});
    };
    for (const auto& timing : tokenTimings) {
        const std::string& token = timing.token;
        if (token.empty() || token == "<blank>" || token == "<pad>")
            continue;
        const bool boundary = isWordBoundary(token);
        // Pieces such as " hel" and "lo" join into "hello", with the start of the first and the
        // end of the last. After a lone boundary mark the open word is still empty, so the next
        // piece starts a word with its own start time.
        if (!boundary && !current.word.empty()) {
            current.word += token;
            current.endTime = timing.endTime;
            continue;
        }
        close();
        current = {boundary ? stripWordBoundaryPrefix(token) : token, timing.startTime, timing.endTime};
    }
    // No boundary follows the last word, so it has to be closed here.
    close();
    return words;
}

} // namespace zerrant
