#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelMac/Records/Recipe.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace vondrel {

// The recipe editor's rules: its options, its title, when Save works and
// the recipe a Save hands back. A new recipe takes its id and creation time
// from the sources given (the program's clock in the window).
class RecipeEditorRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The icon grid, row by row, six to a row.
    Q_PROPERTY(QStringList iconOptions READ iconOptions CONSTANT)
    Q_PROPERTY(QStringList categoryOptions READ categoryOptions CONSTANT)
    Q_PROPERTY(QString defaultIcon READ defaultIcon CONSTANT)
    Q_PROPERTY(QString defaultCategory READ defaultCategory CONSTANT)

public:
    struct Sources {
        std::function<platform::Date()> now;
        std::function<platform::Uuid()> newID;
    };
    // The editor's four values as typed and picked.
    struct Draft {
        std::string name;
        std::string icon;
        std::string category;
        std::string prompt;
    };

    explicit RecipeEditorRules(Sources sources, QObject* parent = nullptr);

    // QML's instance, on the clock of the state provided to `engine`.
    static RecipeEditorRules* create(QQmlEngine* engine, QJSEngine*);

    static QStringList iconOptions();
    static QStringList categoryOptions();
    static QString defaultIcon() { return QStringLiteral("doc.text"); }
    static QString defaultCategory() { return QStringLiteral("General"); }

    // Name and prompt each hold something besides spaces and tabs (a line
    // break counts).
    static bool canSave(const std::string& name, const std::string& prompt);
    Q_INVOKABLE static bool canSave(const QString& name, const QString& prompt);
    Q_INVOKABLE static QString title(bool editing);

    // What Save hands back: nullopt while canSave fails. Name and prompt lose
    // the spaces and tabs at their ends. An edit keeps the edited recipe's
    // id, kind and creation time; a new recipe is the user's, with a fresh
    // id and the time of this call.
    std::optional<Recipe> saved(const std::optional<Recipe>& editing, const Draft& draft) const;
    // The same on stored forms (recipeMap): `editing` empty for a new
    // recipe; an empty map while canSave fails or `editing` does not decode.
    Q_INVOKABLE QVariantMap saved(const QVariantMap& editing, const QString& name, const QString& icon,
        const QString& category, const QString& prompt) const;

private:
    Sources sources_;
};

} // namespace vondrel
