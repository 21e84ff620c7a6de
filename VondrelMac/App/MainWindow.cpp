#include "VondrelMac/App/MainWindow.h"

#include <QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VondrelMacPlugin)
Q_IMPORT_QML_PLUGIN(VondrelCorePlugin)

namespace vondrel {

bool loadMainWindow(QQmlApplicationEngine& engine)
{
    // The compiled-in modules (VondrelCore's design tokens and panes) live here.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QString::fromLatin1(kMainWindowUrl)));
    return !engine.rootObjects().isEmpty();
}

} // namespace vondrel
