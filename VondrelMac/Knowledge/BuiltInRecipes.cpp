/*
 * Builds the shipped recipes once and adds to a caller's list those it lacks. Ids are random and
 * differ from one process to the next, so the merge goes by name and built-in mark instead.
 * Renaming a shipped recipe therefore makes the merge append it anew to a list that holds it under
 * the old name.
 */
#include "VondrelMac/Knowledge/BuiltInRecipes.h"

#include <algorithm>
#include <chrono>

namespace vondrel {

const std::vector<Recipe>& builtInRecipes()
{
    // A function-local static is initialized once even when several threads get here together, and
    // the returned reference stays valid until the program's statics are destroyed.
    static const std::vector<Recipe> recipes = [] {
        const auto now = std::chrono::system_clock::now();
        // The helper takes the category before the prompt, while Recipe is filled with the prompt
        // first. Both are plain strings, so a swap would compile unnoticed.
        const auto recipe = [&](const char* name, const char* icon, const char* category, const char* prompt) {
            return Recipe{platform::Uuid::random(), name, icon, prompt, category, true, now};
        };
        // The order here is the order in which the merge appends missing recipes.
        return std::vector<Recipe>{
            recipe("Meeting Summary", "doc.text", "General",
                "Summarize this meeting in 3-5 bullet points. Focus on decisions made, key information shared, and next "
                "steps. Be specific with names, dates, and numbers."),
            recipe("Action Items", "checkmark.circle", "General",
                "Extract all action items from this meeting. For each, list: WHO is responsible, WHAT they need to do, "
                "and WHEN it's due (if mentioned). Format as a checklist. Only include items explicitly assigned or "
                "committed to \u2014 never invent them."),
            recipe("Customer Discovery", "magnifyingglass", "Sales",
                "Analyze this meeting as a customer discovery call. Extract: (1) Customer pain points mentioned, (2) "
                "Current solutions they use, (3) Feature requests or wishes, (4) Buying signals or objections, (5) "
                "Recommended next steps. Be specific and quote the customer where relevant."),
            recipe("Sprint Retro", "arrow.triangle.2.circlepath", "Engineering",
                "Format this meeting as a sprint retrospective. Extract: WHAT WENT WELL \u2014 positive outcomes and wins "
                "mentioned. WHAT DIDN'T GO WELL \u2014 problems, blockers, frustrations raised. ACTION ITEMS \u2014 "
                "specific improvements the team committed to for next sprint."),
            recipe("1:1 Follow-up", "person.2", "General",
                "Summarize this 1:1 meeting for a follow-up. Include: topics discussed, decisions made, action items for "
                "each person, and anything to revisit next time. Keep it concise and actionable."),
            recipe("Key Decisions", "lightbulb", "General",
                "List every decision made in this meeting. For each decision, state: what was decided, who made or "
                "approved it, and any conditions or caveats mentioned. Only include explicit decisions, not suggestions "
                "or ideas."),
        };
    }();
    return recipes;
}

void mergeBuiltInRecipes(std::vector<Recipe>& recipes)
{
    // Names are copied, not referenced, because the push_back below may move the list's elements.
    // A list with the built-in "Meeting Summary" and a user's own, unmarked "Action Items" gains
    // five recipes, a second "Action Items" among them.
    std::vector<std::string> builtInNames;
    for (const auto& recipe : recipes)
        if (recipe.isBuiltIn)
            builtInNames.push_back(recipe.name);
    // Appended names need not join builtInNames, since the shipped names all differ. A copy keeps
    // its shipped id, so two lists merged in one process get the same ids.
    for (const auto& shipped : builtInRecipes())
        if (std::find(builtInNames.begin(), builtInNames.end(), shipped.name) == builtInNames.end())
            recipes.push_back(shipped);
}

} // namespace vondrel
