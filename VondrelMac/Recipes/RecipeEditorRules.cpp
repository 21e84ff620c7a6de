/*
 * Backs the recipe editor with fixed option lists and one save rule. The typed saved does the work
 * on a draft; the QML overload decodes the stored map, calls it and encodes the result. The clock
 * and the id source are injected, so the rules themselves read no global state.
 */
#include "VondrelMac/Recipes/RecipeEditorRules.h"

#include "Platform/Text/TextCase.h"
#include "VondrelMac/Records/RecipeMap.h"
#include "VondrelMac/State/AppState.h"

#include <QDateTime>
#include <QPointer>

namespace vondrel {

RecipeEditorRules::RecipeEditorRules(Sources sources, QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
{
}

RecipeEditorRules* RecipeEditorRules::create(QQmlEngine* engine, QJSEngine*)
{
    // The engine owns what create() returns; the state outlives its engine.
    QPointer<AppState> state = AppState::create(engine, nullptr);
    // The guarded pointer becomes null once the state is destroyed, and the clock then falls back
    // to system time instead of following a dangling pointer.
    const auto now = [state]() -> platform::Date {
        if (!state)
            return std::chrono::system_clock::now();
        return platform::dateFromMillisecondsSince1970(static_cast<double>(state->now().toMSecsSinceEpoch()));
    };
    return new RecipeEditorRules({now, [] { return platform::Uuid::random(); }});
}

QStringList RecipeEditorRules::iconOptions()
{
    // Twelve icons fill two rows of the grid, with the default first.
    return {defaultIcon(), QStringLiteral("checkmark.circle"), QStringLiteral("magnifyingglass"), QStringLiteral("person.2"),
        QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("lightbulb"), QStringLiteral("star"), QStringLiteral("flag"),
        QStringLiteral("gear"), QStringLiteral("chart.bar"), QStringLiteral("bubble.left.and.bubble.right"),
        QStringLiteral("list.bullet")};
}

QStringList RecipeEditorRules::categoryOptions()
{
    // Design and Custom have no tab of their own in RecipeListRules::categories, so recipes saved
    // under them show only under "All".
    return {defaultCategory(), QStringLiteral("Sales"), QStringLiteral("Engineering"), QStringLiteral("Design"),
        QStringLiteral("Custom")};
}

bool RecipeEditorRules::canSave(const std::string& name, const std::string& prompt)
{
    return !platform::trimmingHorizontalWhitespace(name).empty() && !platform::trimmingHorizontalWhitespace(prompt).empty();
}

bool RecipeEditorRules::canSave(const QString& name, const QString& prompt)
{
    return canSave(name.toStdString(), prompt.toStdString());
}

QString RecipeEditorRules::title(bool editing)
{
    return editing ? QStringLiteral("EDIT RECIPE") : QStringLiteral("NEW RECIPE");
}

std::optional<Recipe> RecipeEditorRules::saved(const std::optional<Recipe>& editing, const Draft& draft) const
{
    std::string name = platform::trimmingHorizontalWhitespace(draft.name);
    std::string prompt = platform::trimmingHorizontalWhitespace(draft.prompt);
    // The same condition as canSave, tested on the trimmed values that are about to be stored.
    // Returning here means a rejected draft draws no new id.
    if (name.empty() || prompt.empty())
        return std::nullopt;
    // An edit starts from a copy, so whatever is not overwritten below carries over. The sources
    // are called only for a new recipe.
    Recipe recipe = editing ? *editing : Recipe{sources_.newID(), {}, {}, {}, {}, false, sources_.now()};
    recipe.name = std::move(name);
    recipe.icon = draft.icon;
    recipe.category = draft.category;
    recipe.prompt = std::move(prompt);
    return recipe;
}

QVariantMap RecipeEditorRules::saved(const QVariantMap& editing, const QString& name, const QString& icon,
    const QString& category, const QString& prompt) const
{
    std::optional<Recipe> edited;
    if (!editing.isEmpty()) {
        edited = recipeFromMap(editing);
        // An edit that does not decode must stop here: passing on an empty optional would save it
        // as a new recipe with a fresh id.
        if (!edited)
            return {};
    }
    const auto recipe
        = saved(edited, {name.toStdString(), icon.toStdString(), category.toStdString(), prompt.toStdString()});
    return recipe ? recipeMap(*recipe) : QVariantMap();
}

} // namespace vondrel
