/*
 * Checks which recipes each tab of the list shows, and the small rules behind a card's state and
 * texts. The first test puts a RecipeFilterModel over a RecipeListModel, so a new list set on the
 * source has to reach the filtered rows by itself. The second calls the static rules directly with
 * ids as text, where an empty text means that there is none.
 */
#include "VondrelMac/Knowledge/BuiltInRecipes.h"
#include "VondrelMac/Knowledge/RecipeListModel.h"
#include "VondrelMac/Recipes/RecipeFilterModel.h"
#include "VondrelMac/Recipes/RecipeListRules.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace vondrel;
using platform::Uuid;

namespace {

Recipe userRecipe(const std::string& name, const std::string& category)
{
    return {Uuid::random(), name, "star", "Say {{TRANSCRIPT}}", category, false, platform::dateFromSecondsSinceReferenceDate(60)};
}

// Reads the rows by index and role as a view would, so the list shows both what the filter lets
// through and in which order.
QStringList names(const QAbstractItemModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(RecipeListModel::NameRole).toString();
    return out;
}

} // namespace

TEST(RecipeListRules, TabsShowAllOrExactlyTheirCategoryInTheStoredOrder)
{
    EXPECT_EQ(RecipeListRules::categories(), (QStringList{"All", "General", "Sales", "Engineering"}));
    RecipeListModel recipes;
    auto stored = builtInRecipes();
    // Both go in at the front, so the later one ends up first: Pipeline, Moodboard, the six
    // built-in recipes, then Standup notes, nine in all.
    stored.insert(stored.begin(), userRecipe("Moodboard", "design"));
    stored.insert(stored.begin(), userRecipe("Pipeline", "Sales"));
    stored.push_back(userRecipe("Standup notes", "general"));
    recipes.setRecipes(stored);
    RecipeFilterModel filtered;
    // Attached before the filter has a source, so it also checks the signals sent when the source
    // is set. Fatal ends the run at the first inconsistency.
    QAbstractItemModelTester tester(&filtered, QAbstractItemModelTester::FailureReportingMode::Fatal);
    filtered.setRecipes(&recipes);

    const QStringList builtIns{"Meeting Summary", "Action Items", "Customer Discovery", "Sprint Retro", "1:1 Follow-up", "Key Decisions"};
    struct Case {
        QString tab;
        QStringList shown;
    };
    const std::vector<Case> cases{
        {"All", QStringList{"Pipeline", "Moodboard"} + builtIns + QStringList{"Standup notes"}},
        {"General", {"Meeting Summary", "Action Items", "1:1 Follow-up", "Key Decisions"}},
        {"Sales", {"Pipeline", "Customer Discovery"}},
        {"Engineering", {"Sprint Retro"}},
        // No tab of its own, and letter case counts: only under All.
        {"Design", {}},
    };
    // Created after the source is set, so it counts only the changes that come from switching
    // tabs.
    QSignalSpy counts(&filtered, &RecipeFilterModel::countChanged);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab.toStdString());
        filtered.setCategory(c.tab);
        EXPECT_EQ(names(filtered), c.shown);
        EXPECT_EQ(filtered.count(), c.shown.size());
    }
    // The tabs show 9, 4, 2, 1 and 0 rows in turn, which makes four changes between them; the
    // check asks for at least three.
    EXPECT_GE(counts.count(), 3);

    // A recipe edited into the tab's category joins it where it is stored.
    filtered.setCategory("Engineering");
    // Index 1 is Moodboard. It is stored ahead of the built-in recipes, so it has to appear above
    // Sprint Retro and not at the end.
    stored[1].category = "Engineering";
    recipes.setRecipes(stored);
    EXPECT_EQ(names(filtered), (QStringList{"Moodboard", "Sprint Retro"}));
    EXPECT_EQ(filtered.count(), 2);
}

TEST(RecipeListRules, TheActiveCardAndItsRunButton)
{
    const QString recipe = QString::fromStdString(Uuid::random().toString());
    const QString other = QString::fromStdString(Uuid::random().toString());
    struct Case {
        const char* name;
        bool running;
        QString activeRecipe;
        bool active;
    };
    for (const auto& c : std::vector<Case>{
             {"running this recipe", true, recipe, true},
             {"running another", true, other, false},
             {"a stale id after the run", false, recipe, false},
             {"running with no id", true, "", false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecipeListRules::isActive(c.running, c.activeRecipe, recipe), c.active);
    }
    // Two empty texts are equal, so comparing the ids alone would mark a card without an id as
    // active.
    EXPECT_FALSE(RecipeListRules::isActive(true, "", "")) << "an absent id never matches";

    const QString recording = QString::fromStdString(Uuid::random().toString());
    EXPECT_TRUE(RecipeListRules::canRun(recording, false));
    EXPECT_FALSE(RecipeListRules::canRun(recording, true)) << "the active card";
    EXPECT_FALSE(RecipeListRules::canRun("", false)) << "no recording";
    EXPECT_EQ(RecipeListRules::runHelp(recording, "Action Items"), "Run Action Items on this recording");
    EXPECT_EQ(RecipeListRules::runHelp("", "Action Items"), "Select a recording first");
    EXPECT_EQ(RecipeListRules::targetLine(QString("Budget review")), "On \u201CBudget review\u201D");
    EXPECT_EQ(RecipeListRules::targetLine(QVariant()), "No recording selected");
}
