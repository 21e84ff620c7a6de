// The program at rest: the program as it starts (its own state and services,
// main window and status-area icon) on a fresh home in a scratch folder, the
// first run finished, on the home screen with nothing moving. After the
// window has settled, measures the process's CPU time and the window's frames
// over a stretch of wall time and prints the CPU share of one core (goal:
// under 2 %) and the frames drawn (a still window draws none).
//
// Under Xvfb, as a user's desktop draws it (software OpenGL):
//   xvfb-run -a -s "-screen 0 1440x900x24" build/bench/VondrelMac/idle_window_benchmark
// Without a display it runs offscreen.
//
//   idle_window_benchmark [--seconds 20] [--settle 5]

#include "Platform/Files/TemporaryFolder.h"
#include "VondrelMac/App/VondrelMacApp.h"
#include "VondrelMac/Onboarding/OnboardingArea.h"
#include "VondrelMac/Playback/QtAudioPlayer.h"
#include "VondrelMac/State/AppStateAreas.h"

#include "../Support/CommandLine.h"
#include "../Support/ScratchFolders.h"
#include "../Support/Timing.h"

#include <QApplication>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// User and system time of the whole process, every thread (the render
// thread and the software rasteriser's among them).
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runEventsFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Options options(argc, argv, 1);
    const double seconds = options.real("--seconds", 20, 1);
    const double settle = options.real("--settle", 5, 0);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    platform::TemporaryFolder scratch("vondrel-idle-window-bench-");
    const std::filesystem::path home = scratch / "home";
    std::filesystem::create_directories(home / "Documents");
    setenv("HOME", home.c_str(), 1);
    // A display given is drawn on; without one the window is offscreen.
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 0);
    vondrel::bench::useScratchFolders(scratch.path());

    vondrel::QtAudioPlayer::chooseBackend();
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Vondrel");
    QApplication::setApplicationName("Vondrel");
    QApplication::setApplicationDisplayName("Vondrel");

    vondrel::VondrelMacApp program;
    program.appState().onboarding().finishOnboarding();
    QQmlApplicationEngine engine;
    if (!program.showMainWindow(engine)) {
        std::fprintf(stderr, "the main window could not be made\n");
        return 1;
    }
    program.showMenuBarExtra();
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "the main window is no Qt Quick window\n");
        return 1;
    }
    // Swaps are reported on the render thread.
    std::atomic<int> frames {0};
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);

    runEventsFor(settle);
    const int settlingFrames = frames.exchange(0);

    const double cpuBefore = processCpuSeconds();
    const auto start = bench::Clock::now();
    runEventsFor(seconds);
    const double wall = bench::secondsSince(start);
    const double cpu = processCpuSeconds() - cpuBefore;
    const int drawn = frames.load();
    const double share = 100.0 * cpu / wall;

    std::printf("Idle window: platform %s, window %d x %d, home screen after %.0f s to settle (%d frames)\n",
        qPrintable(QGuiApplication::platformName()), window->width(), window->height(), settle, settlingFrames);
    std::printf("  measured      %6.1f s\n", wall);
    std::printf("  CPU time      %6.2f s  (%.2f %% of one core; goal: under 2 %%) %s\n", cpu, share,
        share < 2.0 ? "met" : "MISSED");
    std::printf("  frames drawn  %6d    (%.1f a second; a still window draws none)\n", drawn, drawn / wall);
    return 0;
}
