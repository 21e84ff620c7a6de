/*
 * Builds the program's long-lived objects, connects them, and gives them to QML. The constructor
 * makes the update view model, the state and the menu commands in that order, since the commands
 * need the other two. showMainWindow() exposes them to the engine and remembers it, so that the
 * status-area icon can find the window later. Quitting from the menu, the icon or a termination
 * signal ends in one static function.
 */
#include "VondrelMac/App/VondrelMacApp.h"

#include "VondrelCore/Qml/QmlSingletonInstances.h"
#include "VondrelCore/Qml/RefusingNetworkAccessFactory.h"
#include "VondrelMac/Updates/CheckForUpdatesViewModel.h"
#include "VondrelMac/App/MenuBarExtra.h"
#include "VondrelMac/Tray/MenuBarModel.h"
#include "VondrelMac/Updates/Updater.h"
#include "VondrelMac/Menus/MenuCommands.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/State/AppStateAreas.h"
#include "VondrelMac/App/ProgramEnvironment.h"
#include "VondrelMac/App/TerminationSignals.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VondrelMacPlugin)
Q_IMPORT_QML_PLUGIN(VondrelCorePlugin)

namespace vondrel {

VondrelMacApp::VondrelMacApp()
    : VondrelMacApp(AppStateEnvironment{.retrievalIndexing = true})
{
}

VondrelMacApp::VondrelMacApp(AppStateEnvironment given)
{
    QCoreApplication::setApplicationVersion(QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size())));
    auto environment = programEnvironment(std::move(given));
    // Refers to the settings object itself, not to the pointer in `environment`, so it still holds
    // after the environment is moved into the state.
    auto& settings = *environment.settings;
    updaterViewModel_ = std::make_unique<CheckForUpdatesViewModel>(nullptr);
    updaterViewModel_->setUpdaterController(std::make_unique<Updater>(settings, std::string(version)));
    appState_ = std::make_unique<AppState>(std::move(environment));
    // The store goes in before the interceptor is registered, so the first request seen already
    // has a place to be recorded.
    NetworkInterceptor::setActivityStore(appState_->networkActivityStore());
    NetworkInterceptor::registerInterceptor();
    updaterViewModel_->updaterController()->start();

    menuCommands_ = std::make_unique<MenuCommands>(*appState_, updaterViewModel_.get());
    // The state is the context object: it is destroyed before the updater's view model, and the
    // connection goes with it, so a check that finishes late never reaches a state that is gone.
    connect(updaterViewModel_->updaterController(), &Updater::checkFinished, appState_.get(),
        [this](const QString& message, bool isProblem) {
            // What the check found is no problem to warn of.
            if (isProblem)
                appState_->sheets().setAlertMessage(message.toStdString());
            else
                appState_->sheets().setNotice(message.toStdString());
        });
    connect(menuCommands_.get(), &MenuCommands::quitRequested, this, &VondrelMacApp::quit);
}

// Defined here because the header only forward-declares the owned types. Members go in reverse
// order: icon, commands, state, updater view model.
VondrelMacApp::~VondrelMacApp() = default;

void VondrelMacApp::exposeTo(QQmlEngine& engine)
{
    // The screens reach no server: what they show comes through the state.
    RefusingNetworkAccessFactory::installOn(engine);
    QmlSingletonInstances::provide(engine, *appState_);
    QmlSingletonInstances::provide(engine, *menuCommands_);
    QmlSingletonInstances::provide(engine, *updaterViewModel_);
}

bool VondrelMacApp::showMainWindow(QQmlApplicationEngine& engine)
{
    engine_ = &engine;
    // Where the modules' QML files are compiled in (the core module's views among them).
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    exposeTo(engine);
    engine.load(QUrl(QString::fromLatin1(mainWindowUrl)));
    // load() returns nothing; a failed load shows only as an empty list of root objects.
    return !engine.rootObjects().isEmpty();
}

void VondrelMacApp::quit()
{
    // Marked first, so that a signal arriving while the event loop winds down already takes the
    // hurried way out.
    TerminationSignals::quitBegan();
    QCoreApplication::quit();
}

void VondrelMacApp::quitOnTerminationSignals()
{
    // quit() is static and the context is the application, so this works before any VondrelMacApp
    // exists.
    connect(&TerminationSignals::install(), &TerminationSignals::received, qApp, &VondrelMacApp::quit);
    // Also a quit that no command asked for (the last window closed).
    connect(qApp, &QCoreApplication::aboutToQuit, qApp, &TerminationSignals::quitBegan);
}

MenuBarExtra& VondrelMacApp::showMenuBarExtra()
{
    if (menuBarExtra_)
        return *menuBarExtra_;
    menuBarExtra_ = std::make_unique<MenuBarExtra>();
    // The engine is null here when the main window has not been loaded yet.
    menuBarExtra_->follow(appState_->menuBar(), engine_);
    connect(menuBarExtra_.get(), &MenuBarExtra::quitRequested, this, &VondrelMacApp::quit);
    connect(menuBarExtra_.get(), &MenuBarExtra::openRequested, this, [this] {
        // Looked up on each request, so a window loaded after the icon was made is found too.
        if (!engine_ || engine_->rootObjects().isEmpty())
            return;
        if (auto* window = qobject_cast<QQuickWindow*>(engine_->rootObjects().first())) {
            window->show();
            window->raise();
            window->requestActivate();
        }
    });
    return *menuBarExtra_;
}

} // namespace vondrel
