/*
 * Checks that a BK tree search gives the same terms and distances as comparing the query with each
 * term in turn. The helper termsOf turns plain texts into terms for the tree, and found runs one
 * search and returns sorted pairs, so that a test can compare whole results. The remaining tests
 * cover the empty tree, keys that count as equal, extreme limits and a very large group of
 * duplicates.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/BKTree.h"
#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/TextCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zerrant {
namespace {

using Found = std::vector<std::pair<std::string, int64_t>>; // term text and distance

std::vector<CustomVocabularyTerm> termsOf(const std::vector<std::string>& texts)
{
    std::vector<CustomVocabularyTerm> terms;
    for (const auto& text : texts)
        terms.emplace_back(text);
    return terms;
}

// Sorted, as the search gives no order among children.
Found found(const BKTree& tree, std::string_view query, int64_t maxDistance)
{
    Found texts;
    for (const auto& result : tree.search(query, maxDistance)) {
        // The comparison sits in the helper so that every search made through it also checks the
        // key against the lowercased text of its own term.
        EXPECT_EQ(result.normalizedText, result.term.textLowercased());
        texts.emplace_back(result.term.text(), result.distance);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(BKTree, AnEmptyTreeFindsNothing)
{
    const BKTree tree;
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_TRUE(tree.search("", 3).empty());
    EXPECT_TRUE(tree.search("velora", 100).empty());
}

TEST(BKTree, FindsWhatALinearScanFinds)
{
    const std::vector<std::string> texts{"velora", "VeloRA", "velo", "ra", "rocks", "rock", "socks", "Zerrant", "zerant",
        "Errant", "a", "ab", "abc", "abcd", "b", "q", "wxyz", "Caf\xC3\xA9", "cafe", "chat gpt", "gpt", "ChatGPT",
        "kubernetes", "kuberneties", "docker", "dock", "", "velorae", "v", "elora"};
    const BKTree tree(termsOf(texts));
    // Texts that share a key, such as velora and VeloRA, are counted separately, and the empty
    // text counts as a term.
    EXPECT_EQ(tree.count(), texts.size());
    EXPECT_FALSE(tree.isEmpty());
    const std::vector<std::string> queries{"velora", "VELORA", "rocks", "q", "", "cafe\xCC\x81", "gpt", "kubernetis", "xx",
        "chatgpt"};
    for (const auto& query : queries)
        for (int64_t maxDistance : {0, 1, 2, 3, 5, 20}) {
            // Both sides are lowercased before measuring, as the tree has to do. For rocks within
            // 1 this keeps rocks at 0, and rock and socks at 1.
            Found expected;
            for (const auto& text : texts) {
                const auto distance = static_cast<int64_t>(
                    StringUtils::editDistance(platform::lowercased(query), platform::lowercased(text)));
                if (distance <= maxDistance)
                    expected.emplace_back(text, distance);
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found(tree, query, maxDistance), expected) << query << " within " << maxDistance;
        }
}

TEST(BKTree, KeysThatDifferOnlyInCaseOrCompositionAreOneKey)
{
    const BKTree tree(termsOf({"VeloRA", "rocks", "velora", "VELORA", "Caf\xC3\xA9", "CAFE\xCC\x81"}));
    // The pairs sort by bytes, so upper case comes first: VELORA, VeloRA, velora.
    EXPECT_EQ(found(tree, "Velora", 0), (Found{{"VELORA", 0}, {"VeloRA", 0}, {"velora", 0}}));
    EXPECT_EQ(found(tree, "velor", 1), (Found{{"VELORA", 1}, {"VeloRA", 1}, {"velora", 1}}));
    EXPECT_EQ(found(tree, "cafe\xCC\x81", 0), (Found{{"CAFE\xCC\x81", 0}, {"Caf\xC3\xA9", 0}}));
}

TEST(BKTree, DistanceLimits)
{
    const BKTree tree(termsOf({"abcd", "a", "xyz", "wxyz", "q", "ab", "velora"}));
    EXPECT_EQ(found(tree, "q", 3), (Found{{"a", 1}, {"ab", 2}, {"q", 0}, {"xyz", 3}}))
        << "a one-character query within 3 finds every term of up to three characters";
    // Even an exact match has distance 0, which is above -1.
    EXPECT_TRUE(tree.search("q", -1).empty());
    // Adding any positive distance to this limit would overflow int64_t, yet all seven terms must
    // come back.
    EXPECT_EQ(tree.search("q", std::numeric_limits<int64_t>::max()).size(), 7u);
}

TEST(BKTree, ManyIdenticalTermsBuildAndSearchWithoutRecursion)
{
    std::vector<std::string> texts(100000, "Velora");
    texts.emplace_back("rocks");
    const BKTree tree(termsOf(texts));
    EXPECT_EQ(tree.count(), 100001u);
    EXPECT_EQ(tree.search("velora", 0).size(), 100000u);
    // One substitution turns velorb into velora, so the whole group of duplicates is within reach,
    // while rocks is not.
    EXPECT_EQ(tree.search("velorb", 1).size(), 100000u);
    // The single different term must stay reachable beside 100000 equal ones.
    const auto rocks = tree.search("rock", 1);
    ASSERT_EQ(rocks.size(), 1u);
    EXPECT_EQ(rocks[0].term.text(), "rocks");
}

} // namespace
} // namespace zerrant
