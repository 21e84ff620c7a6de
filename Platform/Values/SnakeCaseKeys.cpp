/*
 * Rewrites snake-case keys as camel case, one key at a time or for the top level of a JSON object.
 * The underscores at both ends are set aside first, the core between them is joined word by word,
 * and the ends are put back. Nested objects keep their keys.
 */
#include "Platform/Values/SnakeCaseKeys.h"

#include "Platform/Values/Json.h"

namespace platform {

namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::string keyFromSnakeCase(std::string_view key)
{
    const auto first = key.find_first_not_of('_');
    if (first == std::string_view::npos)
        return std::string(key);
    const auto last = key.find_last_not_of('_');
    const std::string_view core = key.substr(first, last - first + 1);
    // A single word is returned before any case change, so "_userID" stays as it is.
    if (core.find('_') == std::string_view::npos)
        return std::string(key);

    std::string result(key.substr(0, first));
    bool firstWord = true;
    size_t start = 0;
    while (start <= core.size()) {
        const auto end = std::min(core.find('_', start), core.size());
        const std::string_view word = core.substr(start, end - start);
        // Doubled underscores yield an empty word, which is dropped: "a__b" becomes "aB".
        if (!word.empty()) {
            if (firstWord) {
                result += word;
            } else {
                result += asciiUpper(word.front());
                for (char c : word.substr(1))
                    result += asciiLower(c);
            }
            firstWord = false;
        }
        start = end + 1;
    }
    result += key.substr(last + 1);
    return result;
}

Json keysFromSnakeCase(const Json& object)
{
    if (!object.is_object())
        return object;
    Json converted = Json::object();
    for (const auto& [key, value] : object.items())
        converted[keyFromSnakeCase(key)] = value;
    return converted;
}

} // namespace platform
