/*
 * Builds the Qt application on first call from static arguments, which must outlive it.
 */
#include "GuiApplication.h"

#include <QGuiApplication>

QGuiApplication& guiApplication()
{
    static int argc = 1;
    static char name[] = "vondrel_core_interface_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}
