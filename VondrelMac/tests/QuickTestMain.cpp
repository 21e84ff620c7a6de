/*
 * Runs the Qt Quick tests with a real VondrelMacApp behind the QML. When an engine becomes
 * available, the setup fills an environment, moves it into a new program and exposes that program
 * to the engine. cleanupTestCase destroys the last program while the Qt application still exists.
 */
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "VondrelMac/App/VondrelMacApp.h"
#include "VondrelMac/State/AppStateEnvironment.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(VondrelMacPlugin)
Q_IMPORT_QML_PLUGIN(VondrelCorePlugin)

// Gives every test's engine a program of its own over a private settings
// file, key store and recordings folder.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        folder_ = std::make_unique<QTemporaryDir>();
        const std::filesystem::path root = folder_->path().toStdString();
        vondrel::AppStateEnvironment environment;
        environment.settings = std::make_shared<vondrel::SettingsStore>(root / "settings.conf");
        environment.settings->setString("vondrel.recordingsStoragePath", (root / "Recordings").string());
        environment.keyStore = std::make_shared<platform::InMemoryKeyStore>();
        // Every lookup answers with nothing, so variables set in the shell that runs the tests
        // cannot reach the program through the key options.
        environment.keyOptions.environment = [](const char*) { return std::optional<std::string>(); };
        environment.keyOptions.supportFolder = root / "support";
        environment.accountFullName = [] { return std::string("Dana Scully"); };
        environment.retrievalFolder = root / "support";
        program_ = std::make_unique<vondrel::VondrelMacApp>(std::move(environment));
        program_->exposeTo(*engine);
    }
    void cleanupTestCase() { program_.reset(); }

private:
    // Declared before program_ and so destroyed after it.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<vondrel::VondrelMacApp> program_;
};

QUICK_TEST_MAIN_WITH_SETUP(vondrel_app_qml, Setup)

#include "QuickTestMain.moc"
