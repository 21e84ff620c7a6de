/*
 * Pins down when a recipe draft may be saved and which recipe comes out. The fixture gives the
 * rules a clock that moves on with each reading and an id source that records what it hands out,
 * so a test can tell whether either was asked. saved is tried in two forms: with a Draft and an
 * optional stored recipe, and with the QVariantMaps of the editor, where an empty map asks for a
 * new recipe and an empty result is a refusal.
 */
#include "VondrelMac/Recipes/RecipeEditorRules.h"
#include "VondrelMac/Records/RecipeMap.h"

#include <gtest/gtest.h>

using namespace vondrel;
using platform::Uuid;

namespace {

// Each Save asks once for the time and, for a new recipe, once for an id.
class RecipeEditorRulesTest : public ::testing::Test {
protected:
    // The clock moves on 30 s before it is read: from 1000 the first reading is 1030 and the
    // second 1060. The lambdas use members declared below rules, so they must not be called before
    // the fixture is fully built.
    RecipeEditorRules rules{{[this] { return platform::dateFromSecondsSinceReferenceDate(seconds += 30); },
        [this] {
            ids.push_back(Uuid::random());
            return ids.back();
        }}};
    double seconds = 1000;
    std::vector<Uuid> ids;
};

} // namespace

TEST_F(RecipeEditorRulesTest, SaveNeedsANameAndAPromptBesidesSpacesAndTabs)
{
    struct Case {
        const char* name;
        std::string recipeName;
        std::string prompt;
        bool canSave;
    };
    // Blank means made of tabs and space separators, the Unicode ones included. A line break is
    // not among them, so a text of nothing but line breaks can be saved.
    const std::vector<Case> cases{
        {"both written", "Risks", "List risks", true},
        {"empty name", "", "List risks", false},
        {"empty prompt", "Risks", "", false},
        {"name of spaces and tabs", " \t  ", "List risks", false},
        {"prompt of spaces and tabs", "Risks", "\t \t", false},
        {"name of no-break spaces", "\u00A0\u00A0", "List risks", false},
        {"prompt of other space separators", "Risks", "\u2003\u3000 ", false},
        {"prompt of line breaks", "Risks", "\n\n", true},
        {"name of a line break", "\n", "List risks", true},
    };
    size_t accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // canSave adds 0 or 1. Three rows are accepted, so exactly three ids may have been handed
        // out at the end.
        accepted += c.canSave;
        EXPECT_EQ(RecipeEditorRules::canSave(c.recipeName, c.prompt), c.canSave);
        EXPECT_EQ(RecipeEditorRules::canSave(QString::fromStdString(c.recipeName), QString::fromStdString(c.prompt)), c.canSave);
        EXPECT_EQ(rules.saved(std::nullopt, {c.recipeName, "star", "Sales", c.prompt}).has_value(), c.canSave)
            << "Save checks again";
    }
    EXPECT_EQ(ids.size(), accepted) << "a refused Save makes nothing";
}

TEST_F(RecipeEditorRulesTest, ANewRecipeIsTheUsersWithAFreshIdAndTimeOnEverySave)
{
    // Trimming stops at the first line break from either end: the prompt loses its leading tab and
    // its two trailing spaces but keeps both line breaks.
    const RecipeEditorRules::Draft draft{" \tRisks\u00A0", "flag", "Design", "\t\nList the risks.\n  "};
    const auto first = rules.saved(std::nullopt, draft);
    const auto second = rules.saved(std::nullopt, draft);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(first->id, ids[0]);
    EXPECT_EQ(second->id, ids[1]);
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->createdAt, platform::dateFromSecondsSinceReferenceDate(1030));
    EXPECT_EQ(second->createdAt, platform::dateFromSecondsSinceReferenceDate(1060));
    // Spaces and tabs go from both ends; line breaks at the ends stay.
    EXPECT_EQ(first->name, "Risks");
    EXPECT_EQ(first->prompt, "\nList the risks.\n");
    EXPECT_EQ(first->icon, "flag");
    EXPECT_EQ(first->category, "Design");
    EXPECT_FALSE(first->isBuiltIn);
}

TEST_F(RecipeEditorRulesTest, AnEditKeepsIdKindAndCreationTime)
{
    // An edit takes the kind from the stored recipe, so changing a built-in recipe does not turn
    // it into one of the user's.
    for (const bool builtIn : {false, true}) {
        SCOPED_TRACE(builtIn ? "built-in" : "the user's");
        const Recipe stored{Uuid::random(), "Action Items", "checkmark.circle", "List the actions.", "General", builtIn,
            platform::dateFromSecondsSinceReferenceDate(5)};
        // An icon and a category outside the options are kept as they are.
        const auto edited = rules.saved(stored, {"Actions ", "seal", "general", "Only the actions."});
        ASSERT_TRUE(edited);
        const Recipe expected{stored.id, "Actions", "seal", "Only the actions.", "general", builtIn, stored.createdAt};
        EXPECT_EQ(*edited, expected);
    }
    // The id source was never asked, since an edit reuses the stored id.
    EXPECT_TRUE(ids.empty());
}

TEST_F(RecipeEditorRulesTest, TheStoredFormsTheEditorHandsBack)
{
    const Recipe stored{Uuid::random(), "Risks", "flag", "List them.", "Custom", false, platform::dateFromSecondsSinceReferenceDate(5.5)};
    const QVariantMap edited = rules.saved(recipeMap(stored), "Open risks", "flag", "Custom", "List them.");
    auto expected = stored;
    expected.name = "Open risks";
    EXPECT_EQ(recipeFromMap(edited), expected);

    const auto made = recipeFromMap(rules.saved(QVariantMap(), "Risks", "doc.text", "General", "List them."));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, ids.back());
    // This is the clock's first reading, 1000 + 30, so the edit above must not have taken a time
    // from it.
    EXPECT_EQ(made->createdAt, platform::dateFromSecondsSinceReferenceDate(1030));

    EXPECT_TRUE(rules.saved(QVariantMap(), "  ", "doc.text", "General", "List them.").isEmpty());
    QVariantMap broken = recipeMap(stored);
    // A map that is not empty but does not decode is refused. It must not pass for the empty map,
    // which would create a second recipe.
    broken.remove("createdAt");
    EXPECT_TRUE(rules.saved(broken, "Risks", "doc.text", "General", "List them.").isEmpty()) << "an edit of no recipe";

    EXPECT_EQ(RecipeEditorRules::title(false), "NEW RECIPE");
    EXPECT_EQ(RecipeEditorRules::title(true), "EDIT RECIPE");
    EXPECT_EQ(RecipeEditorRules::iconOptions().size(), 12);
    EXPECT_EQ(RecipeEditorRules::iconOptions().front(), RecipeEditorRules::defaultIcon());
    EXPECT_EQ(RecipeEditorRules::categoryOptions(), (QStringList{"General", "Sales", "Engineering", "Design", "Custom"}));
}
