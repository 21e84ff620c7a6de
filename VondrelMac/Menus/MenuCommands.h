#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelMac/Records/MenuLayout.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace vondrel {

class AppState;
class CheckForUpdatesViewModel;

// The names of the menu-command notifications, posted on the notification
// centre with no user info and handled by the main window.
namespace MenuNotifications {
inline constexpr const char* toggleSearch = "vondrelToggleSearch";
inline constexpr const char* toggleTranscript = "vondrelToggleTranscript";
inline constexpr const char* toggleChat = "vondrelToggleChat";
inline constexpr const char* deleteRecording = "vondrelDeleteRecording";
inline constexpr const char* zoomIn = "vondrelZoomIn";
inline constexpr const char* zoomOut = "vondrelZoomOut";
inline constexpr const char* zoomReset = "vondrelZoomReset";
inline constexpr const char* toggleCommandPalette = "vondrelToggleCommandPalette";
inline constexpr const char* toggleShortcuts = "vondrelToggleShortcuts";
inline constexpr const char* toggleTheme = "vondrelToggleTheme";
} // namespace MenuNotifications

// The application's menus: their items in order, each item's title, key
// sequence, enabled state and check mark (computed from the application
// state whenever asked), and what choosing it does. The command set keeps no
// state of its own. The window's menu bar and shortcuts are built from it.
// Items whose screens do not exist yet are disabled, so that none looks as
// if it worked while doing nothing.
class MenuCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{title, items: [{id, kind: "item" | "divider" | "section", title, shortcut, keyText}]}]:
    // shortcut is the portable key sequence, keyText how the item shows it.
    Q_PROPERTY(QVariantList menus READ menus CONSTANT)
    // Raised whenever a title, enabled state or check mark may have changed.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // The meeting whose page the window shows ("" on the home page): File's
    // exports act on it, as the page's own menu does.
    Q_PROPERTY(QString openRecordingID READ openRecordingID WRITE setOpenRecordingID NOTIFY changed)

public:
    using Item = MenuLayout::Item;
    using Menu = MenuLayout::Menu;

    // `awaitingScreens`: the items to keep disabled for want of their screen.
    MenuCommands(AppState& state, CheckForUpdatesViewModel* updates,
        std::set<QString> awaitingScreens = itemsAwaitingScreens(), QObject* parent = nullptr);

    // QML's instance: the command set the program provided to `engine`.
    static MenuCommands* create(QQmlEngine* engine, QJSEngine*);

    static const std::vector<Menu>& layout();
    // The items whose screens (search, panels, palette, overlays, sheets)
    // have not landed yet.
    static const std::set<QString>& itemsAwaitingScreens();

    QVariantList menus() const;
    int revision() const { return revision_; }
    QString openRecordingID() const { return openRecordingID_; }
    void setOpenRecordingID(const QString& id);

    Q_INVOKABLE QString title(const QString& id) const;
    Q_INVOKABLE bool isEnabled(const QString& id) const;
    // Whether the item shows a check mark now; false for items that never do.
    Q_INVOKABLE bool isChecked(const QString& id) const;
    Q_INVOKABLE bool isCheckable(const QString& id) const;
    // Does what the item does; a disabled item does nothing.
    Q_INVOKABLE void trigger(const QString& id);

signals:
    void changed();
    // "About Vondrel": the window shows the About panel.
    void aboutRequested();
    // The Edit menu's text items ("undo", "cut"...), for the focused text field.
    void editRequested(const QString& action);
    void quitRequested();

private:
    void post(const char* name);

    AppState& state_;
    CheckForUpdatesViewModel* updates_;
    std::set<QString> awaitingScreens_;
    // The open page's meeting when the library lists it.
    std::optional<platform::Uuid> openRecording() const;

    int revision_ = 0;
    QString openRecordingID_;
};

} // namespace vondrel
