/*
 * Turns token ids into text from a fixed table plus computed special-token strings, so a test
 * decides what its tokens read as. text() is the shared step behind decoding, id lookup and word
 * splitting; of these only decode() also records its input.
 */
#include "ScriptedTokenizer.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace quarlek::testsupport {

ScriptedTokenizer::ScriptedTokenizer(std::map<int64_t, std::string> texts)
    : texts_(std::move(texts))
{
}

int64_t ScriptedTokenizer::timestamp(double seconds) const
{
    // Rounded because the quotient need not be exact: if 2.4 / 0.02 came out just below 120, a
    // plain cast would give the token for 2.38.
    return specialTokens_.timeTokenBegin + std::llround(seconds / 0.02);
}

std::string ScriptedTokenizer::text(int64_t id) const
{
    if (const auto found = texts_.find(id); found != texts_.end())
        return found->second;
    char buffer[32];
    if (id >= specialTokens_.timeTokenBegin)
        std::snprintf(buffer, sizeof buffer, "<|%.2f|>", double(id - specialTokens_.timeTokenBegin) * 0.02);
    else
        std::snprintf(buffer, sizeof buffer, "<|%lld|>", static_cast<long long>(id));
    return buffer;
}

std::vector<int64_t> ScriptedTokenizer::encode(std::string_view) const { return {}; }

std::string ScriptedTokenizer::decode(const std::vector<int64_t>& tokens) const
{
    decoded.push_back(tokens);
    std::string result;
    for (const int64_t token : tokens)
        result += text(token);
    return result;
}

std::optional<int64_t> ScriptedTokenizer::convertTokenToId(std::string_view token) const
{
    // Searches the table alone, so computed strings are not found; of two ids with equal text the
    // lower wins, as the map is ordered.
    for (const auto& [id, piece] : texts_)
        if (piece == token)
            return id;
    return std::nullopt;
}

std::optional<std::string> ScriptedTokenizer::convertIdToToken(int64_t id) const { return text(id); }

WordTokens ScriptedTokenizer::splitToWordTokens(const std::vector<int64_t>& tokenIds) const
{
    WordTokens split;
    for (const int64_t id : tokenIds) {
        const std::string piece = text(id);
        const bool punctuation = piece.size() == 1 && std::ispunct(static_cast<unsigned char>(piece[0]));
        // The empty test comes first because the other branch appends to back().
        if (split.words.empty() || id >= specialTokens_.specialTokenBegin || piece.starts_with(' ') || punctuation) {
            split.words.push_back(piece);
            split.wordTokens.push_back({id});
        } else {
            split.words.back() += piece;
            split.wordTokens.back().push_back(id);
        }
    }
    return split;
}

} // namespace quarlek::testsupport
