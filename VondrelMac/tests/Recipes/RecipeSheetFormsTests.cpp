/*
 * Drives the knowledge area through the forms the recipe sheets use, QVariantMaps and ids as text,
 * and looks at the stored library for the effect. A refused add or edit is checked in two ways:
 * the recipes must equal a copy taken beforehand, and the number of saves must not have grown.
 * Runs are checked by what reaches the scripted model and what ends up as the recording's output.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelMac/Knowledge/RecipeListModel.h"
#include "VondrelMac/Records/RecipeMap.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

class RecipeSheetForms : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        state = makeStateWithModel();
        state->knowledge().mergeBuiltInRecipes();
        QObject::connect(&state->library(), &LibraryArea::librarySaved, [this] { ++saves; });
    }

    // Finishes any save under way before reading the counter. Reading it directly could miss a
    // save that has not been reported yet, and a change that should not have been saved would go
    // unnoticed.
    int savesSoFar()
    {
        state->library().finishSavingLibrary();
        return saves;
    }

    std::unique_ptr<AppState> state;
    int saves = 0;
    const Recipe risks{Uuid::random(), "Risks", "flag", "List the risks in {{TRANSCRIPT}}", "Design", false,
        platform::dateFromSecondsSinceReferenceDate(4000.5)};
};

} // namespace

TEST_F(RecipeSheetForms, AMapThatDoesNotDecodeChangesAndSavesNothing)
{
    state->knowledge().addRecipe(recipeMap(risks));
    // A new recipe goes in front of the built-in ones and comes through the map unchanged.
    ASSERT_EQ(state->library().recipes().front(), risks);
    const auto before = state->library().recipes();
    const int saved = savesSoFar();
    ASSERT_EQ(saved, 1);

    struct Case {
        const char* name;
        std::function<void(QVariantMap&)> spoil;
    };
    const std::vector<Case> cases{
        {"no id", [](QVariantMap& m) { m.remove("id"); }},
        {"no name", [](QVariantMap& m) { m.remove("name"); }},
        {"no prompt", [](QVariantMap& m) { m.remove("prompt"); }},
        {"no createdAt", [](QVariantMap& m) { m.remove("createdAt"); }},
        {"no isBuiltIn", [](QVariantMap& m) { m.remove("isBuiltIn"); }},
        {"an id that is no UUID", [](QVariantMap& m) { m["id"] = "risks"; }},
        {"a name that is no text", [](QVariantMap& m) { m["name"] = 7; }},
        {"nothing at all", [](QVariantMap& m) { m.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit has the stored id and a changed prompt, the addition an id of its own, so
        // accepting either would visibly alter the recipes. An unchanged copy could be accepted
        // without anyone noticing. Spoiling comes last, because setting the id afterwards would
        // repair the rows that break it.
        QVariantMap edited = recipeMap(risks);
        edited["prompt"] = "Changed";
        QVariantMap added = edited;
        added["id"] = QString::fromStdString(Uuid::random().toString());
        c.spoil(edited);
        c.spoil(added);
        state->knowledge().updateRecipe(edited);
        state->knowledge().addRecipe(added);
        EXPECT_EQ(state->library().recipes(), before);
        EXPECT_EQ(savesSoFar(), saved);
    }
}

TEST_F(RecipeSheetForms, AnEditOfARecipeDeletedMeanwhileIsNotAddedAgain)
{
    state->knowledge().addRecipe(recipeMap(risks));
    const QString id = QString::fromStdString(risks.id.toString());
    // The edit sheet took the recipe; it goes elsewhere before Save.
    QVariantMap editing = state->knowledge().recipeList()->recipeWithID(id);
    state->knowledge().deleteRecipe(id);
    // Taken after the deletion, so the comparison fails if the edit brings the recipe back.
    const auto before = state->library().recipes();
    const int saved = savesSoFar();
    editing["name"] = "Open risks";
    state->knowledge().updateRecipe(editing);
    EXPECT_EQ(state->library().recipes(), before);
    EXPECT_EQ(savesSoFar(), saved);
}

TEST_F(RecipeSheetForms, ARunByIdsTakesTheStoredRecipeAndNeedsBothIds)
{
    const auto meeting = meetingEntry("Standup");
    addMeeting(*state, meeting, {spokenTurn(0, "00:05", "We ship Friday.")}, {{0, "Ann"}});
    model->answer = [](const ScriptedModel::Call&) { return "- Ship Friday"; };
    const QString recording = QString::fromStdString(meeting.id.toString());
    state->knowledge().addRecipe(recipeMap(risks));

    // Three calls that must not start a run: an id that no recipe has, a text that is no id, and a
    // known recipe without a recording.
    state->knowledge().runRecipe(QString::fromStdString(Uuid::random().toString()), recording);
    state->knowledge().runRecipe("not an id", recording);
    state->knowledge().runRecipe(QString::fromStdString(risks.id.toString()), "");
    EXPECT_FALSE(state->knowledge().isRunningRecipe());
    // A run started by mistake would reach the model in the background, so the list of calls is
    // only worth checking after this wait.
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_TRUE(model->callsSoFar().empty());
    EXPECT_TRUE(state->knowledge().recipeOutputByRecording().empty());

    // The recipe as stored at the moment of the call.
    QVariantMap edited = recipeMap(risks);
    edited["prompt"] = "Risks of {{TRANSCRIPT}} only";
    state->knowledge().updateRecipe(edited);
    state->knowledge().runRecipe(QString::fromStdString(risks.id.toString()), recording);
    EXPECT_EQ(state->knowledge().activeRecipeIDText(), QString::fromStdString(risks.id.toString()));
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    ASSERT_EQ(model->callsSoFar().size(), 1u);
    // The placeholder becomes one line for the turn, made of its time, the name of speaker 0 and
    // the text. The words around it come from the edited prompt, not from the one first added.
    EXPECT_NE(model->callsSoFar()[0].prompt.find("Risks of [00:05] Ann: We ship Friday. only"), std::string::npos)
        << model->callsSoFar()[0].prompt;
    EXPECT_EQ(state->knowledge().recipeOutput(meeting.id), "- Ship Friday");
}
