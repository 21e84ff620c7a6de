/*
 * Keeps the library's list of recipes and runs one recipe at a time on a recording's transcript
 * and notes. An edit changes a copy of the list, sets it back in the library and saves. A run
 * marks itself in the shared state, builds its prompt, lets the model answer in a background task
 * and stores the answer on the main thread, where the marks are cleared. The overloads taking Qt
 * values decode what the screens send and pass it to the typed ones.
 */
#include "VondrelMac/Knowledge/KnowledgeArea.h"

#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Records/Recipe.h"
#include "VondrelMac/Records/RecipeMap.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "Platform/Concurrency/Clock.h"
#include "VondrelMac/Knowledge/BuiltInRecipes.h"

#include <algorithm>

namespace vondrel {

using platform::Uuid;

namespace {

constexpr const char* kRecipeSystemPrompt = "You are a meeting analysis assistant. Follow the recipe instructions precisely.";
constexpr const char* kNoTranscript = "No transcript available for this recording.";
constexpr const char* kRecipeFailed = "Recipe failed: ";
constexpr int kRecipeAnswerTokens = 2048;

// Takes the list by mutable reference so that the caller can assign through the iterator or erase
// it. The iterator belongs to the list passed in, so it must be used before that list is moved
// away.
auto recipeWithID(std::vector<Recipe>& recipes, const Uuid& id)
{
    return std::find_if(recipes.begin(), recipes.end(), [&](const Recipe& r) { return r.id == id; });
}

const platform::Logger& recipesLogger()
{
    static const platform::Logger value(logSubsystem, "Recipes");
    return value;
}

// An empty result has already been logged, so callers just drop it.
std::optional<Recipe> decodedRecipe(const QVariantMap& map)
{
    auto recipe = recipeFromMap(map);
    if (!recipe)
        recipesLogger().warning("Ignored a recipe from the screens that does not decode.");
    return recipe;
}

// What a meeting's sheet says when its run is refused because another
// meeting's recipe is still running.
std::string busyRecipeNotice(const std::vector<RecordingDisplay>& recordings, const Uuid& running)
{
    // A running recording that is no longer in the list has no title to show, hence the general
    // wording. With "Standup" running, the notice says that another recipe is still running on
    // “Standup”.
    const auto entry = std::ranges::find(recordings, running, &RecordingDisplay::id);
    const std::string where = entry == recordings.end() ? std::string("another meeting") : "\u201C" + entry->title + "\u201D";
    return "Another recipe is still running on " + where + ". Run this one when it has finished.";
}

} // namespace

// ---- Recipes -------------------------------------------------------------------------------

void KnowledgeArea::addRecipe(Recipe recipe)
{
    auto recipes = library_.recipes();
    // New recipes go to the front of the list.
    recipes.insert(recipes.begin(), std::move(recipe));
    library_.setRecipes(std::move(recipes));
    library_.save();
}

void KnowledgeArea::updateRecipe(const Recipe& recipe)
{
    auto recipes = library_.recipes();
    const auto it = recipeWithID(recipes, recipe.id);
    // An unknown ID changes nothing and skips the save; an update never adds a recipe.
    if (it == recipes.end())
        return;
    *it = recipe;
    library_.setRecipes(std::move(recipes));
    library_.save();
}

void KnowledgeArea::deleteRecipe(const Recipe& recipe)
{
    auto recipes = library_.recipes();
    const auto it = recipeWithID(recipes, recipe.id);
    // The stored recipe decides, not the caller's copy.
    if (it == recipes.end() || it->isBuiltIn)
        return;
    recipes.erase(it);
    library_.setRecipes(std::move(recipes));
    library_.save();
}

void KnowledgeArea::runRecipe(const Recipe& recipe, const Uuid& recordingID)
{
    // One run at a time for the whole area, not one per recording. The check and the mark set
    // below both belong to the calling thread, with no task started in between.
    if (const auto& running = state_.runningRecipeRecordingID) {
        // The meeting on which it runs shows that already.
        if (*running != recordingID)
            setRecipeOutput(recordingID, busyRecipeNotice(library_.allRecordings(), *running));
        return;
    }
    // Cleared for the new run; a removal noted during an earlier run would otherwise make finish
    // drop this result.
    state_.runningRecipeRecordingRemoved = false;
    setRunningRecipeRecordingID(recordingID);
    setActiveRecipeID(recipe.id);
    // The common end of a run, used by the early exits below and by the task's result. The output
    // of a removed recording is dropped, but the marks are cleared all the same, or no later
    // recipe could start.
    const auto finish = [this, recordingID](std::string output) {
        if (!state_.runningRecipeRecordingRemoved)
            setRecipeOutput(recordingID, std::move(output));
        setRunningRecipeRecordingID(std::nullopt);
        setActiveRecipeID(std::nullopt);
    };

    // The recipe's own layout: "[mm:ss] Speaker: text".
    std::string transcript;
    // A turn by Anna at 01:05 saying "Hello" gives "[01:05] Anna: Hello". The line break goes
    // before each turn but the first, so the text stays empty when there are no turns, which the
    // check below relies on.
    for (const auto& turn : library_.transcriptWithSpeakerNames(recordingID)) {
        if (!transcript.empty())
            transcript += '\n';
        transcript += "[" + turn.timestamp + "] " + turn.speakerLabel + ": " + turn.text;
    }
    if (transcript.empty()) {
        // The run is already marked as started, so even this exit must go through finish.
        finish(kNoTranscript);
        return;
    }
    const std::string notes = notesForPrompt(recordingID);
    // A recipe may place the transcript and notes itself; the filled
    // template is never searched again, so text quoting a placeholder stays.
    const std::map<std::string, std::string> meeting{{"TRANSCRIPT", transcript}, {"NOTES", notes}};
    // Two fills in order: the recipe's own prompt gets transcript and notes, then the outer
    // template gets those two and the finished prompt as a third value.
    auto values = meeting;
    values["RECIPE_PROMPT"] = PromptTemplates::fill(recipe.prompt, meeting);
    std::string prompt = PromptTemplates::fill(PromptTemplates::recipe, values);

    std::shared_ptr<TextGenerationProvider> provider;
    try {
        provider = ai_.activeLLMClient();
    } catch (const std::exception& error) {
        // Unlike the e-mail draft, a failed run raises no alert; its text is stored where the
        // answer would have gone.
        finish(kRecipeFailed + std::string(error.what()));
        return;
    }
    // The task does not capture the recipe, a reference that need not outlive this call; the
    // prompt already holds its text.
    services_.background.start("Running recipe " + recipe.name, [this, finish, provider, prompt = std::move(prompt)] {
        std::string output;
        try {
            output = provider->generate(kRecipeSystemPrompt, prompt, kRecipeAnswerTokens);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            output = kRecipeFailed + std::string(error.what());
        }
        // The lambda is mutable so that the answer can be moved into finish rather than copied.
        runOnMainThread(this, [finish, output = std::move(output)]() mutable { finish(std::move(output)); });
    });
}

void KnowledgeArea::addRecipe(const QVariantMap& recipe)
{
    if (auto decoded = decodedRecipe(recipe))
        addRecipe(std::move(*decoded));
}

void KnowledgeArea::updateRecipe(const QVariantMap& recipe)
{
    if (const auto decoded = decodedRecipe(recipe))
        updateRecipe(*decoded);
}

void KnowledgeArea::deleteRecipe(const QString& id)
{
    // Only the ID counts here. The false for a built-in recipe cannot get round the protection,
    // since the typed overload reads that flag from the stored recipe.
    if (const auto uuid = Uuid::fromString(id.toStdString()))
        deleteRecipe(Recipe{*uuid, {}, {}, {}, {}, false, {}});
}

void KnowledgeArea::runRecipe(const QString& recipeID, const QString& recordingID)
{
    const auto recording = Uuid::fromString(recordingID.toStdString());
    const auto id = Uuid::fromString(recipeID.toStdString());
    const auto& recipes = library_.recipes();
    // The ID is still an optional here: when the text did not parse it equals no recipe's ID, so
    // the search ends without a match.
    const auto recipe = std::find_if(recipes.begin(), recipes.end(), [&](const Recipe& r) { return r.id == id; });
    // Runs on a copy, so the recipe does not depend on the library's list staying unchanged during
    // the call.
    if (recording && recipe != recipes.end())
        runRecipe(Recipe(*recipe), *recording);
}

void KnowledgeArea::mergeBuiltInRecipes()
{
    auto recipes = library_.recipes();
    // The namespace is needed: inside this member the bare name would find the member itself,
    // which takes no argument. The merged list is set in the library, but this method does not
    // save it.
    vondrel::mergeBuiltInRecipes(recipes);
    library_.setRecipes(std::move(recipes));
}

} // namespace vondrel
