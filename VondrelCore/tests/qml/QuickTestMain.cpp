#include <QDir>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VondrelCorePlugin)

// Finds the compiled-in modules and tells the tests where the gallery
// pictures go.
class GallerySetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QString folder = QStringLiteral(VONDREL_GALLERY_DIR);
        QDir().mkpath(folder);
        engine->rootContext()->setContextProperty(QStringLiteral("galleryFolder"), folder);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(vondrel_core_qml, GallerySetup)

#include "QuickTestMain.moc"
