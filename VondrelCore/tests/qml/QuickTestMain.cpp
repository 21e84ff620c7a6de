/*
 * Runs the QML tests of this folder through Qt Quick Test and prepares each engine before the
 * tests load. The setup object hands the engine its import path, its network factory and the
 * context properties by which the tests reach C++ helpers. Most helpers are children of the engine
 * and go with it; the symbol source belongs to the setup object.
 */
#include <QDir>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

#include "Platform/Testing/PrivateUserFolders.h"
#include "ScreensTestHost.h"
#include "VondrelCore/Qml/RefusingNetworkAccessFactory.h"
#include "VondrelCore/Testing/FrameWaiter.h"
#include "OnboardingTestHost.h"
#include "SymbolSources.h"

#include <memory>

// A statically linked plugin has to be named in the code, or the linker may drop it and its import
// fails.
Q_IMPORT_QML_PLUGIN(VondrelCorePlugin)

// Finds the compiled-in modules, tells the tests where the gallery
// pictures go and which symbol names the modules' QML uses. The user's
// folders are the process's own from before the application starts.
class GallerySetup : public QObject {
    Q_OBJECT

public slots:
    // Qt Quick Test finds this method by its name through the meta-object, so it must stay a slot
    // with exactly this signature.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        vondrel::RefusingNetworkAccessFactory::installOn(*engine);
        const QString folder = QStringLiteral(VONDREL_GALLERY_DIR);
        QDir().mkpath(folder);
        engine->rootContext()->setContextProperty(QStringLiteral("galleryFolder"), folder);
        // A context property takes no ownership, so the object is held here. A call for another
        // engine replaces it.
        symbols_ = std::make_unique<SymbolSources>(
            QStringList{QStringLiteral(VONDREL_CORE_QML_DIR), QStringLiteral(VONDREL_MAC_QML_DIR)});
        engine->rootContext()->setContextProperty(QStringLiteral("symbolSources"), symbols_.get());
        engine->rootContext()->setContextProperty(QStringLiteral("frames"), new vondrel::testsupport::FrameWaiter(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("screensHost"), new ScreensTestHost(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("onboardingHost"), new OnboardingTestHost(engine));
    }

private:
    platform::testsupport::PrivateUserFolders userFolders_;
    std::unique_ptr<SymbolSources> symbols_;
};

QUICK_TEST_MAIN_WITH_SETUP(vondrel_core_qml, GallerySetup)

#include "QuickTestMain.moc"
