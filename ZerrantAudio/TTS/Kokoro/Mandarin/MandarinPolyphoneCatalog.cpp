#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPolyphoneCatalog.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <set>

namespace zerrant {

namespace {

bool isCatalogSeparatorByte(char c) { return c == ' ' || c == '\t'; }

} // namespace

MandarinPolyphoneCatalog::MandarinPolyphoneCatalog(std::string_view text)
{
    std::set<std::string> labelSet;
    std::vector<std::vector<std::string>> labelsOfChar;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(at, end - at);
        at = end + 1;
        if (piece.empty())
            continue;
        const std::string line = platform::trimmingHorizontalWhitespace(piece);
        if (line.empty() || line.front() == '#')
            continue;
        size_t split = 0;
        while (split < line.size() && !isCatalogSeparatorByte(line[split]))
            ++split;
        size_t labelStart = split;
        while (labelStart < line.size() && isCatalogSeparatorByte(line[labelStart]))
            ++labelStart;
        if (split == line.size() || labelStart == line.size())
            throw LoadError::malformed("expected '<hanzi><sep><bopomofo>', got '" + line + "'");
        const std::string character = line.substr(0, split);
        if (platform::characterCount(character) != 1)
            throw LoadError::malformed("expected single hanzi in column 1, got '" + character + "'");
        const std::string label = platform::trimmingHorizontalWhitespace(std::string_view(line).substr(labelStart));
        if (label.empty())
            throw LoadError::malformed("empty bopomofo for '" + character + "'");
        auto [found, isNew] = charIndex.try_emplace(character, static_cast<int>(chars.size()));
        if (isNew) {
            chars.push_back(character);
            labelsOfChar.emplace_back();
        }
        labelSet.insert(label);
        labelsOfChar[static_cast<size_t>(found->second)].push_back(label);
    }
    // std::string's order on UTF-8 bytes is the order of the scalars.
    labels.assign(labelSet.begin(), labelSet.end());
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int> indices;
        for (const auto& label : labelsOfChar[i]) {
            const int index = static_cast<int>(std::lower_bound(labels.begin(), labels.end(), label) - labels.begin());
            if (std::find(indices.begin(), indices.end(), index) == indices.end())
                indices.push_back(index);
        }
        candidatesByChar[chars[i]] = std::move(indices);
    }
}

MandarinPolyphoneCatalog MandarinPolyphoneCatalog::contentsOf(const std::filesystem::path& file)
{
    const std::string text = platform::readFile(file);
    if (!platform::isValidUtf8(text))
        throw platform::FileError(file, "The file is not valid UTF-8 text");
    return MandarinPolyphoneCatalog(text);
}

const std::vector<int>* MandarinPolyphoneCatalog::candidates(const std::string& character) const
{
    const auto found = candidatesByChar.find(character);
    return found == candidatesByChar.end() ? nullptr : &found->second;
}

std::optional<std::string> MandarinPolyphoneCatalog::label(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= labels.size())
        return std::nullopt;
    return labels[static_cast<size_t>(index)];
}

std::optional<std::string> MandarinPolyphoneCatalog::toneNumberedLabel(int index) const
{
    if (auto found = label(index))
        return toneNumbered(*found);
    return std::nullopt;
}

std::string MandarinPolyphoneCatalog::toneNumbered(std::string_view label)
{
    if (label.empty())
        return {};
    const std::vector<std::string> characters = platform::characters(label);
    const std::string& last = characters.back();
    const std::string_view rest = label.substr(0, label.size() - last.size());
    if (last == "\u02CA")
        return std::string(rest) + "2";
    if (last == "\u02C7")
        return std::string(rest) + "3";
    if (last == "\u02CB")
        return std::string(rest) + "4";
    if (last == "\u02D9")
        return std::string(rest) + "5";
    return std::string(label) + "1";
}

} // namespace zerrant
