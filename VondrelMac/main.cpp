#include "VondrelMac/App/VondrelMacApp.h"
#include "VondrelMac/Playback/QtAudioPlayer.h"

#include "Platform/ML/ModelWaitPolicy.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QSystemTrayIcon>

int main(int argc, char* argv[])
{
    // Before anything else runs: the program may start itself again here.
    platform::restartWithModelWaitPolicy(argv);
    vondrel::QtAudioPlayer::chooseBackend();
    // Widgets as well as Qt Quick: the status-area icon and printing need them.
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Vondrel");
    QApplication::setApplicationName("Vondrel");
    QApplication::setApplicationDisplayName("Vondrel");
    // Closing the window leaves the program in the status area, when there is one.
    QApplication::setQuitOnLastWindowClosed(!QSystemTrayIcon::isSystemTrayAvailable());

    // A log-out, the service manager or a closed terminal quits as Ctrl+Q does.
    vondrel::VondrelMacApp::quitOnTerminationSignals();

    vondrel::VondrelMacApp program;
    QQmlApplicationEngine engine;
    if (!program.showMainWindow(engine))
        return 1;
    program.showMenuBarExtra();
    return QApplication::exec();
}
