/*
 * Extracts a usable file name from the Content-Disposition header. suggestedFilename() splits the
 * value into parameters, decodes the plain and the extended form of the name separately, and
 * passes the chosen one through bareFileName(), which strips folders and rejects unusable names.
 * The helpers that return string_view point into the header text, so that text must outlive their
 * results.
 */
#include "Platform/Net/HttpResponse.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace platform {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Splits "a; b=\"x;y\"; c" at semicolons outside quoted strings.
std::vector<std::string_view> parameters(std::string_view text)
{
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escaped character inside quotes is skipped whole, so \" does not end the quoted
        // string and a semicolon after it stays part of the value.
        if (quoted && text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == ';' && !quoted) {
            parts.push_back(trimmed(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The last parameter has no semicolon after it. Empty text yields one empty part, which the
    // caller skips for lack of an equals sign.
    parts.push_back(trimmed(text.substr(start)));
    return parts;
}

std::string unquoted(std::string_view value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    std::string text;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        // The backslash is dropped and the character after it kept. One directly before the
        // closing quote has nothing to escape and stays in the text.
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        text += value[i];
    }
    return text;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // One malformed escape rejects the whole text: "a%4" has too few digits and "a%zz" has no
        // hex digits.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        // Each escape gives one byte, so "%C3%A9" becomes the two UTF-8 bytes of a single letter.
        decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return decoded;
}

// RFC 5987 form: charset'language'percent-encoded (only UTF-8 and ASCII are
// usable as file names here).
std::optional<std::string> extendedValue(std::string_view value)
{
    // In "UTF-8''a%20b.txt" the quotes are at 5 and 6: the charset is the first five characters,
    // the language is empty, and "a%20b.txt" is decoded.
    const size_t first = value.find('\'');
    const size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    std::string charset(value.substr(0, first));
    for (char& c : charset)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (charset != "utf-8" && charset != "us-ascii")
        return std::nullopt;
    return percentDecoded(value.substr(second + 1));
}

std::optional<std::string> bareFileName(std::string name)
{
    // Cuts at either kind of slash on every platform, so "..\dir/a.txt" gives "a.txt". A name
    // ending in a slash becomes empty and is rejected below.
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up do not compare as negative
    // and get rejected as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
    return name;
}

} // namespace

std::optional<std::string> HttpResponse::suggestedFilename() const
{
    const auto disposition = headers.value("Content-Disposition");
    if (!disposition)
        return std::nullopt;
    std::optional<std::string> plain;
    std::optional<std::string> extended;
    for (std::string_view parameter : parameters(*disposition)) {
        const size_t equals = parameter.find('=');
        // Skips the disposition type, such as "attachment", which has no equals sign.
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(parameter.substr(0, equals));
        const std::string_view value = trimmed(parameter.substr(equals + 1));
        if (equalsIgnoringCase(key, "filename*"))
            extended = extendedValue(value);
        else if (equalsIgnoringCase(key, "filename"))
            plain = unquoted(value);
    }
    // The extended form wins wherever it stands in the header. If it could not be decoded or names
    // no usable file, the plain form is tried.
    if (extended)
        if (auto name = bareFileName(*extended))
            return name;
    if (plain)
        return bareFileName(*plain);
    return std::nullopt;
}

} // namespace platform
