// The rescorer's text helpers: normalisation, similarity, capitalisation
// and the stopwords.
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>

namespace zerrant {

namespace {

// Two tests are needed because a character without case equals both of its forms: "7" fails the
// first test here and in isLowerCaseCharacter, so it is neither upper nor lower case, while "A"
// passes both tests here.
bool isUpperCaseCharacter(const std::string& character)
{
    return platform::lowercased(character) != character && platform::uppercased(character) == character;
}

bool isLowerCaseCharacter(const std::string& character)
{
    return platform::uppercased(character) != character && platform::lowercased(character) == character;
}

} // namespace

std::string VocabularyRescorer::normalizeText(std::string_view text)
{
    std::string result;
    bool lastWasSpace = false;
    // Characters outside the kept set vanish without leaving a gap, while a run of blanks becomes
    // one space: "Hello,  U.S.!" gives "hello us". Dropped punctuation does not reset
    // lastWasSpace, so "a , b" gives "a b" and not two spaces.
    for (char32_t c : platform::codePoints(platform::lowercased(text))) {
        if (platform::isAlphanumeric(c) || c == U'\'' || c == U'-') {
            platform::appendUtf8(result, c);
            lastWasSpace = false;
        } else if (c == U' ' || c == U'\t' || c == U'\n') {
            if (!result.empty() && !lastWasSpace) {
                result.push_back(' ');
                lastWasSpace = true;
            }
        }
    }
    // A space is added only after some text and never twice in a row, so the trim has at most one
    // trailing space to remove.
    return platform::composed(platform::trimmingWhitespace(result));
}

float VocabularyRescorer::stringSimilarity(std::string_view a, std::string_view b)
{
    const auto first = StringUtils::composedCharacters(platform::lowercased(a));
    const auto second = StringUtils::composedCharacters(platform::lowercased(b));
    const size_t longer = std::max(first.size(), second.size());
    // Two empty texts count as identical, which also keeps the division below from having a zero
    // divisor.
    if (longer == 0)
        return 1.0F;
    const size_t distance = StringUtils::editDistance<std::string>(first, second);
    // Lengths and distance are counted in composed characters, not bytes, so an accented letter
    // weighs as much as a plain one. For "kitten" and "sitting" the distance is 3 and the longer
    // length 7, giving 1 - 3/7, about 0.57.
    return 1.0F - static_cast<float>(distance) / static_cast<float>(longer);
}

std::string VocabularyRescorer::preserveCapitalization(std::string_view original, std::string_view replacement)
{
    if (original.empty() || replacement.empty())
        return std::string(replacement);
    const std::string originalFirst = platform::characterPrefix(original, 1);
    const std::string replacementFirst = platform::characterPrefix(replacement, 1);
    // Only a capital in the original over a small letter in the replacement changes anything:
    // "Kubernets" with "kubernetes" gives "Kubernetes". A replacement that starts with a capital
    // or a digit keeps its own spelling.
    if (!isUpperCaseCharacter(originalFirst) || !isLowerCaseCharacter(replacementFirst))
        return std::string(replacement);
    // The cut uses the byte length of the first character, so a multi-byte letter is replaced
    // whole. The rest keeps its case, so an original in full capitals still yields just one
    // capital.
    return platform::uppercased(replacementFirst) + std::string(replacement.substr(replacementFirst.size()));
}

const std::unordered_set<std::string>& VocabularyRescorer::stopwords()
{
    // Built on the first call and shared from then on. The entries are lower case, so a word must
    // be lowercased before it is looked up.
    static const std::unordered_set<std::string> words = {
        "a", "an", "the", "some", "any", "no", "every", "each", "all",
        "and", "or", "but", "so", "if", "then", "than", "as",
        "in", "on", "at", "to", "for", "of", "with", "by", "from", "up", "down", "out", "about", "into",
        "over", "after", "before", "between", "under",
        "is", "are", "was", "were", "be", "been", "being", "am", "have", "has", "had", "do", "does", "did",
        "will", "would", "can", "could",
        "go", "goes", "went", "come", "comes", "came", "get", "got", "take", "took", "make", "made",
        "say", "said", "see", "saw", "know", "knew", "think", "thought",
        "i", "you", "he", "she", "it", "we", "they", "me", "him", "her", "us", "them",
        "my", "your", "his", "its", "our", "their",
        "this", "that", "these", "those", "who", "what", "which", "where", "when", "how", "why",
        "just", "also", "only", "even", "still", "now", "here", "there", "very", "well", "back", "way",
        "own", "new", "old", "good", "great", "first", "last"};
    return words;
}

} // namespace zerrant
