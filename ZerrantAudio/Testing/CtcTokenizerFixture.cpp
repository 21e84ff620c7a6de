/*
 * Derives a whole BPE tokenizer from one merge list: the token list follows from the merges, and
 * both JSON files follow from the token list. Ids are list positions, so a change to the merges
 * moves ids in both files together.
 */
#include "ZerrantAudio/Testing/CtcTokenizerFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"

#include <stdexcept>

namespace zerrant::testsupport::CtcTokenizerFixture {

namespace {

// Rank order; each joins the two pieces around its space.
const std::vector<std::string>& fixtureMerges()
{
    // Both pieces of a merge must be base tokens or results of earlier merges. "▁velora" grows to
    // ▁velo, then r and a join to ra, and only then can "▁velo ra" apply.
    static const std::vector<std::string> merges{
        "\u2581 v", "\u2581v e", "\u2581ve l", "\u2581vel o", "r a", "\u2581velo ra", "\u2581 ra", "r o", "c k",
        "ck s", "ro cks", "\u2581 rocks"};
    return merges;
}

} // namespace

const std::vector<std::string>& tokens()
{
    static const std::vector<std::string> all = [] {
        // These take ids 0 … 10, so the first merge result, ▁v, is 11, ▁velo is 14 and the last,
        // ▁rocks, is 22.
        std::vector<std::string> list{"<unk>", "\u2581", "v", "e", "l", "o", "r", "a", "c", "k", "s"};
        for (const auto& merge : fixtureMerges()) {
            std::string joined = merge;
            // Each merge needs its space: without one, find returns npos and erase throws
            // std::out_of_range.
            joined.erase(joined.find(' '), 1);
            list.push_back(joined);
        }
        return list;
    }();
    return all;
}

int64_t tokenId(std::string_view token)
{
    const auto& all = tokens();
    for (size_t id = 0; id < all.size(); ++id)
        if (all[id] == token)
            return static_cast<int64_t>(id);
    throw std::out_of_range("No fixture token " + std::string(token));
}

platform::Json tokenizerJson()
{
    platform::Json vocabulary = platform::Json::object();
    const auto& all = tokens();
    for (size_t id = 0; id < all.size(); ++id)
        vocabulary[all[id]] = id;
    return {
        {"version", "1.0"},
        {"added_tokens", platform::Json::array({{{"id", 0}, {"content", "<unk>"}, {"special", true}}})},
        {"normalizer", nullptr},
        {"pre_tokenizer", nullptr},
        {"model", {{"type", "BPE"}, {"unk_token", "<unk>"}, {"vocab", vocabulary}, {"merges", fixtureMerges()}}},
    };
}

std::filesystem::path writeTokenizer(const std::filesystem::path& folder)
{
    const auto file = folder / "tokenizer.json";
    platform::writeFileAtomically(file, platform::writeJson(tokenizerJson()));
    return file;
}

std::filesystem::path writeVocabulary(const std::filesystem::path& folder)
{
    // The reverse direction of the map in tokenizer.json: "22" leads to ▁rocks. The blank, id 23,
    // has no entry.
    platform::Json vocabulary = platform::Json::object();
    const auto& all = tokens();
    for (size_t id = 0; id < all.size(); ++id)
        vocabulary[std::to_string(id)] = all[id];
    const auto file = folder / "vocab.json";
    platform::writeFileAtomically(file, platform::writeJson(vocabulary));
    return file;
}

} // namespace zerrant::testsupport::CtcTokenizerFixture
