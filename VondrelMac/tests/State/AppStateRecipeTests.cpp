/*
 * Exercises how recipes are kept and run through AppState: adding, editing and deleting them, what
 * the library file then holds, and what a run sends to the model and leaves behind. The tests act
 * through `knowledge()` and read the recipe list back from `library()`, while a scripted model
 * records the prompts it receives. A run finishes in the background, so its output is read after
 * `waitForBackgroundWork`. Saves are counted only for states made by `countedState`.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelMac/Records/Recipe.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

// A new random id on each call makes two recipes with the same name distinct. The tests of lookup
// by id rely on this: calling userRecipe("Risks") again gives a recipe the library has never seen.
Recipe userRecipe(const std::string& name, const std::string& prompt = "List the risks.")
{
    return {Uuid::random(), name, "star", prompt, "Mine", false, platform::dateFromSecondsSinceReferenceDate(3600)};
}

std::vector<std::string> recipeNames(const std::vector<Recipe>& recipes)
{
    std::vector<std::string> names;
    for (const auto& recipe : recipes)
        names.push_back(recipe.name);
    return names;
}

} // namespace

class AppStateRecipes : public MeetingKnowledgeTest {
protected:
    // The library's saves so far, once every save asked for is done.
    int savesOf(AppState& state)
    {
        state.library().finishSavingLibrary();
        return saves;
    }

    // Counting starts at the connection, so saves made while the state is being built are left
    // out. The lambda holds the fixture, which outlives a state that a test keeps in a local
    // variable.
    std::unique_ptr<AppState> countedState()
    {
        auto state = makeStateWithModel();
        QObject::connect(&state->library(), &LibraryArea::librarySaved, [this] { ++saves; });
        return state;
    }

    int saves = 0;
};

TEST_F(AppStateRecipes, UpdatesAndDeletionsGoByIdAndNeverRemoveABuiltIn)
{
    auto state = countedState();
    state->knowledge().mergeBuiltInRecipes();
    // At index 1 for now; the two recipes added below go in front of it, so it is later found at
    // index 3.
    const Recipe builtIn = state->library().recipes().at(1);
    const Recipe risks = userRecipe("Risks");
    // Shares its name with risks but not its id or prompt, so a deletion that matched by name
    // would take the wrong one or both.
    const Recipe twin = userRecipe("Risks", "Another prompt");
    state->knowledge().addRecipe(risks);
    state->knowledge().addRecipe(twin);
    // One save for each added recipe; the merge before them adds nothing to the count.
    ASSERT_EQ(savesOf(*state), 2);
    const auto afterAdding = state->library().recipes();
    ASSERT_EQ(recipeNames(afterAdding).front(), "Risks");

    struct Case {
        const char* name;
        std::function<void()> change;
        bool saves;
    };
    auto renamedBuiltIn = builtIn;
    renamedBuiltIn.name = "My action items";
    // Keeps the id of the stored built-in but turns the flag off: a deletion has to judge by the
    // stored recipe, not by the copy it is handed.
    auto builtInClaimingToBeMine = builtIn;
    builtInClaimingToBeMine.isBuiltIn = false;
    // Each of these must leave both the list and the save count as they were, so a refusal that
    // still wrote the file would fail too.
    const std::vector<Case> refused{
        {"update of an unknown id", [&] { state->knowledge().updateRecipe(userRecipe("Risks")); }, false},
        {"deleting a built-in", [&] { state->knowledge().deleteRecipe(builtIn); }, false},
        {"deleting a built-in through a copy that says otherwise", [&] { state->knowledge().deleteRecipe(builtInClaimingToBeMine); },
            false},
        {"deleting an unknown id", [&] { state->knowledge().deleteRecipe(userRecipe("Risks")); }, false},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const int before = savesOf(*state);
        c.change();
        EXPECT_EQ(state->library().recipes(), afterAdding);
        EXPECT_EQ(savesOf(*state), before);
    }

    state->knowledge().updateRecipe(renamedBuiltIn);
    EXPECT_EQ(state->library().recipes().at(3), renamedBuiltIn) << "a built-in can be edited in place";
    state->knowledge().deleteRecipe(twin);
    // The list was [twin, risks, first built-in, second built-in, ...]. Erasing the front drops
    // twin and moves the edited built-in from index 3 to index 2.
    auto expected = afterAdding;
    expected.erase(expected.begin());
    expected[2] = renamedBuiltIn;
    EXPECT_EQ(state->library().recipes(), expected) << "only the recipe with that id goes, not its namesake";
    // Two additions, one update and one deletion; the refused changes add nothing.
    EXPECT_EQ(savesOf(*state), 4);
}

TEST_F(AppStateRecipes, TheLibraryFileHoldsTheRecipesAfterEachChange)
{
    const Recipe risks = userRecipe("Risks");
    // Copying keeps the id, which is how updateRecipe finds the entry to replace.
    auto edited = risks;
    edited.prompt = "List the risks and owners.";
    const Recipe gone = userRecipe("Scratch");
    {
        // The inner scope destroys this state before the library is opened again, so the second
        // state can get the recipes only from the file.
        auto state = countedState();
        state->startUp();
        state->knowledge().addRecipe(risks);
        state->knowledge().addRecipe(gone);
        state->knowledge().updateRecipe(edited);
        state->knowledge().deleteRecipe(gone);
        state->library().finishSavingLibrary();
        const auto stored = platform::parseJson(platform::readFile(libraryFile())).at("recipes");
        // The edited recipe plus six built-ins that came with start-up. The scratch recipe went in
        // front of it and has been removed again.
        ASSERT_EQ(stored.size(), 7u);
        EXPECT_EQ(stored.at(0).get<Recipe>(), edited);
        EXPECT_EQ(stored.at(1).at("name"), "Meeting Summary");
    }
    auto reopened = makeState();
    reopened->startUp();
    EXPECT_EQ(reopened->library().recipes().front(), edited);
    EXPECT_EQ(reopened->library().recipes().size(), 7u) << "the saved built-ins are not added again";
}

TEST_F(AppStateRecipes, ARunSendsTheRecipeLayoutAndTheChosenNotes)
{
    auto state = makeStateWithModel();
    const auto meeting = meetingEntry("Standup");
    // Speaker 0 has a name and speaker 1 has none, so the prompt must show both "Host" and the
    // numbered fallback "Speaker 2". The {{QUERY}} among the spoken words checks that a
    // placeholder inside a transcript stays plain text.
    addMeeting(*state, meeting, {spokenTurn(0, "00:05", "Ship on {{QUERY}} Friday."), spokenTurn(1, "01:10", "Fine.")},
        {{0, "Host"}}, NotesContent{"typed notes", "", std::nullopt});
    model->answer = [](const ScriptedModel::Call&) { return "  - Ship Friday\n"; };
    const Recipe recipe = userRecipe("Quote", "Quote this:\n{{TRANSCRIPT}}\nNotes were: [{{NOTES}}]");

    // The flag and the active id are set before runRecipe returns, so they can be checked at once
    // and already turn the second run away.
    state->knowledge().runRecipe(recipe, meeting.id);
    EXPECT_TRUE(state->knowledge().isRunningRecipe());
    EXPECT_EQ(state->knowledge().activeRecipeID(), recipe.id);
    state->knowledge().runRecipe(userRecipe("Second"), meeting.id);
    EXPECT_EQ(state->knowledge().activeRecipeID(), recipe.id) << "a second run while one runs changes nothing";
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));

    EXPECT_EQ(state->knowledge().recipeOutput(meeting.id), "  - Ship Friday\n") << "the answer as it came";
    EXPECT_FALSE(state->knowledge().isRunningRecipe());
    EXPECT_EQ(state->knowledge().activeRecipeID(), std::nullopt);
    const auto calls = model->callsSoFar();
    // A single call shows that the second run was dropped, not queued behind the first.
    ASSERT_EQ(calls.size(), 1u);
    // Expected twice in the prompt: where the recipe puts {{TRANSCRIPT}}, and again in the closing
    // lines that follow the recipe's text.
    const std::string transcript = "[00:05] Host: Ship on {{QUERY}} Friday.\n[01:10] Speaker 2: Fine.";
    EXPECT_EQ(calls[0].system, "You are a meeting analysis assistant. Follow the recipe instructions precisely.");
    EXPECT_EQ(calls[0].maxTokens, 2048);
    // The empty generated notes win over the typed ones.
    EXPECT_EQ(calls[0].prompt,
        "You are running a custom Recipe defined by the user. Apply the recipe's instructions to the meeting transcript "
        "and notes provided.\n\nRecipe: Quote this:\n"
            + transcript + "\nNotes were: []\nMeeting transcript: " + transcript + "\nUser's notes: ");
}

TEST_F(AppStateRecipes, EveryEndOfARunClearsTheFlagsAndReplacesTheOutput)
{
    // A case names only what differs from these defaults: a meeting with turns, a running model,
    // no failure and no model call.
    struct Case {
        const char* name;
        bool turns = true;
        bool modelRunning = true;
        std::optional<std::string> modelFailure;
        std::string output;
        size_t modelCalls = 0;
    };
    // Notes alone are not enough: without turns the run ends with a message and never reaches the
    // model. A stopped model gets no call either, while a failed generation still counts as one.
    const std::vector<Case> cases{
        {.name = "no turns, notes only", .turns = false, .output = "No transcript available for this recording."},
        {.name = "no model", .modelRunning = false,
            .output = "Recipe failed: " + noLocalModelText()},
        {.name = "generation fails", .modelFailure = "HTTP 500", .output = "Recipe failed: HTTP 500", .modelCalls = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case starts the call count at zero and keeps a stopped server or a
        // set failure from carrying over to the next case.
        model = std::make_shared<ScriptedModel>();
        server = model;
        model->failure = c.modelFailure;
        auto state = makeStateWithModel();
        if (!c.modelRunning)
            model->stopServer();
        const auto meeting = meetingEntry("Standup");
        addMeeting(*state, meeting, c.turns ? std::vector{spokenTurn(0, "00:01", "Hello")} : std::vector<TranscriptTurn>{},
            {}, NotesContent{"typed", std::nullopt, std::nullopt});
        // Seeded so that the check below can tell an output replaced by a failed run from one left
        // untouched.
        state->knowledge().setRecipeOutput(meeting.id, "an earlier result");

        state->knowledge().runRecipe(userRecipe("Risks"), meeting.id);
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(state->knowledge().recipeOutput(meeting.id), c.output);
        EXPECT_FALSE(state->knowledge().isRunningRecipe());
        EXPECT_EQ(state->knowledge().activeRecipeID(), std::nullopt);
        EXPECT_EQ(model->callsSoFar().size(), c.modelCalls);
    }
}
