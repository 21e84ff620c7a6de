#pragma once

// Reads back the PDFs the program paints with QPdfWriter, for tests: the
// pages in order with their media box and the text they show. Handles what
// that writer produces (uncompressed object bodies, Flate-compressed content
// streams, Type0 fonts with a ToUnicode map, glyphs shown with Tj); not a
// general PDF reader. Free of GoogleTest, so the Quick tests read PDFs too.

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel::test {

struct PdfPage {
    std::array<double, 4> mediaBox{};
    // Lines joined by line feeds.
    std::string text;
};

struct PdfDocument {
    std::vector<PdfPage> pages;
    // What kept the reader from reading the file as written; empty when nothing.
    std::vector<std::string> problems;
};

namespace pdfreading {

inline std::string between(std::string_view text, std::string_view from, std::string_view to)
{
    const size_t start = text.find(from);
    if (start == std::string_view::npos)
        return {};
    const size_t end = text.find(to, start + from.size());
    return std::string(text.substr(start + from.size(), end == std::string_view::npos ? end : end - start - from.size()));
}

// The number N of the first "N 0 R" after `key`.
inline int reference(std::string_view dictionary, std::string_view key)
{
    const size_t at = dictionary.find(key);
    return at == std::string_view::npos ? -1 : std::stoi(std::string(dictionary.substr(at + key.size())));
}

inline std::vector<int> references(std::string_view list)
{
    std::vector<int> numbers;
    std::istringstream in{std::string(list)};
    std::string number, generation, r;
    while (in >> number >> generation >> r)
        numbers.push_back(std::stoi(number));
    return numbers;
}

inline std::map<int, std::string> objects(const std::string& pdf)
{
    std::map<int, std::string> found;
    for (size_t at = pdf.find(" 0 obj\n"); at != std::string::npos; at = pdf.find(" 0 obj\n", at + 1)) {
        size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(pdf[start - 1])))
            --start;
        const size_t end = pdf.find("endobj", at);
        found[std::stoi(pdf.substr(start, at - start))] = pdf.substr(at + 7, end - at - 7);
    }
    return found;
}

inline std::string streamData(const std::string& object, std::vector<std::string>& problems)
{
    const size_t start = object.find("stream\n");
    const size_t end = object.rfind("endstream");
    if (start == std::string::npos || end == std::string::npos)
        return {};
    std::string data = object.substr(start + 7, end - start - 7);
    if (object.find("/FlateDecode") == std::string::npos || object.find("/FlateDecode") > start)
        return data;
    // qUncompress wants the expected size up front; it grows from there.
    QByteArray sized(4, '\0');
    const uint32_t hint = static_cast<uint32_t>(data.size() * 8 + 1024);
    for (int i = 0; i < 4; ++i)
        sized[i] = static_cast<char>(hint >> (24 - 8 * i));
    sized.append(data.data(), static_cast<qsizetype>(data.size()));
    const QByteArray inflated = qUncompress(sized);
    if (inflated.isEmpty())
        problems.push_back("a content stream does not inflate");
    return inflated.toStdString();
}

inline void appendUtf8(std::string& out, uint32_t code)
{
    // Qt's writer maps the space glyph to a tab.
    if (code == '\t')
        code = ' ';
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Glyph to Unicode from a ToUnicode CMap's bfrange and bfchar sections.
inline std::map<uint32_t, uint32_t> toUnicode(const std::string& cmap)
{
    std::map<uint32_t, uint32_t> map;
    const auto hex = [](const std::string& token) { return static_cast<uint32_t>(std::stoul(token.substr(1, token.size() - 2), nullptr, 16)); };
    std::istringstream in(cmap);
    std::string token;
    while (in >> token) {
        if (token == "beginbfrange") {
            std::string first, last, target;
            while (in >> first && first != "endbfrange") {
                in >> last >> target;
                if (target == "[") {
                    for (uint32_t glyph = hex(first); in >> target && target != "]"; ++glyph)
                        map[glyph] = hex(target);
                } else if (target.front() == '[') {
                    // "[<0041>" glued to its bracket.
                    uint32_t glyph = hex(first);
                    map[glyph++] = hex(target.substr(1));
                    while (in >> target && target != "]") {
                        const bool closes = target.back() == ']';
                        map[glyph++] = hex(closes ? target.substr(0, target.size() - 1) : target);
                        if (closes)
                            break;
                    }
                } else {
                    for (uint32_t glyph = hex(first), code = hex(target); glyph <= hex(last); ++glyph, ++code)
                        map[glyph] = code;
                }
            }
        } else if (token == "beginbfchar") {
            std::string glyph, target;
            while (in >> glyph && glyph != "endbfchar" && in >> target)
                map[hex(glyph)] = hex(target);
        }
    }
    return map;
}

} // namespace pdfreading

inline PdfDocument parsePdf(const std::string& pdf)
{
    using namespace pdfreading;
    PdfDocument document;
    if (pdf.substr(0, 5) != "%PDF-")
        document.problems.push_back("no %PDF- header");
    const auto all = objects(pdf);
    const auto catalog = std::find_if(all.begin(), all.end(), [](const auto& o) { return o.second.find("/Type /Catalog") != std::string::npos; });
    if (catalog == all.end()) {
        document.problems.push_back("no catalog");
        return document;
    }
    const std::string& pageTree = all.at(reference(catalog->second, "/Pages "));
    for (int pageNumber : references(between(pageTree, "[", "]"))) {
        const std::string& page = all.at(pageNumber);
        PdfPage result;
        std::istringstream box(between(page, "/MediaBox [", "]"));
        for (double& value : result.mediaBox)
            box >> value;

        // The page's fonts by resource name, each as its glyph map.
        std::map<std::string, std::map<uint32_t, uint32_t>> fonts;
        const std::string resources = all.at(reference(page, "/Resources "));
        std::istringstream fontList(between(resources, "/Font <<", ">>"));
        std::string name, number, generation, r;
        while (fontList >> name >> number >> generation >> r) {
            const std::string& font = all.at(std::stoi(number));
            fonts[name] = toUnicode(streamData(all.at(reference(font, "/ToUnicode ")), document.problems));
        }

        std::istringstream content(streamData(all.at(reference(page, "/Contents ")), document.problems));
        std::vector<std::string> operands;
        std::string token, font;
        while (content >> token) {
            if (token == "Tf") {
                font = operands.size() >= 2 ? operands[operands.size() - 2] : "";
            } else if (token == "Td") {
                if (operands.size() >= 2 && std::stod(operands.back()) != 0 && !result.text.empty())
                    result.text += '\n';
            } else if (token == "Tj" && !operands.empty() && operands.back().front() == '<') {
                const std::string hex = operands.back().substr(1, operands.back().size() - 2);
                for (size_t at = 0; at + 4 <= hex.size(); at += 4) {
                    const auto glyph = static_cast<uint32_t>(std::stoul(hex.substr(at, 4), nullptr, 16));
                    const auto& map = fonts[font];
                    const auto it = map.find(glyph);
                    appendUtf8(result.text, it == map.end() ? 0xFFFD : it->second);
                }
            }
            const bool isOperator = std::isalpha(static_cast<unsigned char>(token.front())) || token == "'" || token == "\"";
            if (isOperator)
                operands.clear();
            else
                operands.push_back(token);
        }
        document.pages.push_back(std::move(result));
    }
    return document;
}

} // namespace vondrel::test
