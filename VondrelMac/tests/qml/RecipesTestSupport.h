#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace vondrel {

class AppState;

// What the recipe sheets' tests read that QML cannot: the clipboard, and the
// recipes as the library file keeps them for the next start. Also takes the
// recipes the tests made out again.
class RecipesTestSupport : public QObject {
    Q_OBJECT
public:
    explicit RecipesTestSupport(AppState& state, QObject* parent = nullptr);

    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE void setClipboardText(const QString& text);
    // The recipes' names in the library file once every save is written, in
    // its order, as a restart loads them.
    Q_INVOKABLE QStringList recipeNamesInLibraryFile() const;
    // The built-ins alone, as shipped; no result shows.
    Q_INVOKABLE void reset();

private:
    AppState& state_;
};

} // namespace vondrel
