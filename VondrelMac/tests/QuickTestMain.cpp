#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VondrelMacPlugin)

QUICK_TEST_MAIN(vondrel_app_qml)
