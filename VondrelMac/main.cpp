#include "VondrelMac/App/MainWindow.h"

#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Vondrel");
    QApplication::setApplicationName("Vondrel");
    QApplication::setApplicationDisplayName("Vondrel");

    QQmlApplicationEngine engine;
    if (!vondrel::loadMainWindow(engine))
        return 1;
    return QApplication::exec();
}
