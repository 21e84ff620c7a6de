#pragma once

#include "VondrelCore/Version.h"

#include <QObject>

#include <memory>
#include <string_view>

class QQmlApplicationEngine;
class QQmlEngine;

namespace vondrel {

class AppState;
class CheckForUpdatesViewModel;
class MenuBarExtra;
class MenuCommands;
struct AppStateEnvironment;

// The program: built once at launch, before any window. It gives the
// application its version (the About panel shows it); then in this order it
// makes the update-check view model with its (unstarted) updater, the one
// application state, hands the network activity store to the request
// interceptor, registers the interceptor, and starts the updater. Then its
// scenes are the main window and the status-area icon.
class VondrelMacApp : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view version = VondrelCore::version;
    static constexpr const char* build = "1";
    static constexpr const char* mainWindowUrl = "qrc:/qt/qml/VondrelMac/qml/Main.qml";

    VondrelMacApp();
    // The members `given` leaves empty are the program's own.
    explicit VondrelMacApp(AppStateEnvironment given);
    ~VondrelMacApp() override;

    AppState& appState() { return *appState_; }
    CheckForUpdatesViewModel& updaterViewModel() { return *updaterViewModel_; }
    MenuCommands& menuCommands() { return *menuCommands_; }

    // Makes this program's state, command set and update-check view model
    // the instances of the QML singletons AppState, MenuCommands and
    // CheckForUpdatesViewModel in `engine`, before any QML of it runs, and
    // refuses the engine every network request of its own.
    void exposeTo(QQmlEngine& engine);
    // Loads the main window into the engine; false when QML failed to make it.
    bool showMainWindow(QQmlApplicationEngine& engine);
    // The status-area icon; made once.
    MenuBarExtra& showMenuBarExtra();
    // Ends the event loop; the recording still running is finished and saved
    // as the program's state goes. Ctrl+Q, the status area's Quit and the
    // termination signals all come here.
    static void quit();
    // SIGTERM, SIGINT and SIGHUP quit as Ctrl+Q does, instead of ending the
    // process where it stands. Called once the application exists and
    // before the program is built: a signal that comes while it is built
    // waits for the event loop. One that comes once the quit has begun
    // (from whichever command) ends the process at once, as soon as the
    // library's saves asked for so far are written.
    static void quitOnTerminationSignals();

private:
    std::unique_ptr<CheckForUpdatesViewModel> updaterViewModel_;
    std::unique_ptr<AppState> appState_;
    std::unique_ptr<MenuCommands> menuCommands_;
    std::unique_ptr<MenuBarExtra> menuBarExtra_;
    QQmlApplicationEngine* engine_ = nullptr;
};

} // namespace vondrel
