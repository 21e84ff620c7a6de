#include "VondrelMac/App/MainWindow.h"

#include <QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VondrelMacPlugin)

namespace vondrel {

bool loadMainWindow(QQmlApplicationEngine& engine)
{
    engine.load(QUrl(QString::fromLatin1(kMainWindowUrl)));
    return !engine.rootObjects().isEmpty();
}

} // namespace vondrel
