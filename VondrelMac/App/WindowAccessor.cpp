#include "VondrelMac/App/WindowAccessor.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

namespace vondrel {

namespace {

// Keeps the window's frame and maximised state in the settings once they
// have settled, when the window is hidden and when the program quits.
// Lives as a child of the window; paused while the first run fixes its size.
class WindowFrameKeeper : public QObject {
public:
    WindowFrameKeeper(QWindow* window, SettingsArea* settings)
        : QObject(window)
        , window_(window)
        , settings_(settings)
    {
        setObjectName(name);
        if (const auto stored = settings_->mainWindowFrame())
            kept_ = *stored;
        settle_.setSingleShot(true);
        settle_.setInterval(250);
        connect(&settle_, &QTimer::timeout, this, &WindowFrameKeeper::keep);
        for (const auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
            connect(window, changed, &settle_, qOverload<>(&QTimer::start));
        connect(window, &QWindow::windowStateChanged, &settle_, qOverload<>(&QTimer::start));
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                keep();
        });
        connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowFrameKeeper::keep);
    }

    // Found by its name: it has no meta-object of its own to be cast by.
    static WindowFrameKeeper* of(QWindow* window)
    {
        return static_cast<WindowFrameKeeper*>(window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    }

    void setPaused(bool paused)
    {
        paused_ = paused;
        settle_.stop();
    }

    // A frame that no screen shows any more (a display unplugged) keeps its
    // size on the window's screen.
    void restore(const SettingsArea::WindowFrame& stored)
    {
        QRect frame = stored.frame;
        bool shown = false;
        for (QScreen* screen : QGuiApplication::screens())
            shown = shown || screen->availableGeometry().intersects(frame);
        if (!shown) {
            if (QScreen* screen = window_->screen()) {
                const QMargins margins = window_->frameMargins();
                frame.moveTopLeft(screen->availableGeometry().topLeft() + QPoint(margins.left(), margins.top()));
            }
        }
        window_->setGeometry(frame);
        if (stored.maximized)
            window_->setWindowStates(Qt::WindowMaximized);
    }

private:
    static constexpr const char* name = "vondrelWindowFrameKeeper";

    void keep()
    {
        if (paused_ || !window_)
            return;
        const Qt::WindowStates states = window_->windowStates();
        // Minimised and full-screen windows come back as they were before.
        if (states & (Qt::WindowMinimized | Qt::WindowFullScreen))
            return;
        SettingsArea::WindowFrame now{kept_ ? kept_->frame : window_->geometry(), bool(states & Qt::WindowMaximized)};
        // A maximised window's frame is the screen's: the one under it stays.
        if (!now.maximized)
            now.frame = window_->geometry();
        if (kept_ == now)
            return;
        kept_ = now;
        settings_->setMainWindowFrame(now);
    }

    QPointer<QWindow> window_;
    QPointer<SettingsArea> settings_;
    std::optional<SettingsArea::WindowFrame> kept_;
    QTimer settle_;
    bool paused_ = false;
};

} // namespace

void WindowAccessor::applyRules(QWindow* window, bool isOnboarding, SettingsArea* settings) const
{
    if (!window)
        return;
    WindowFrameKeeper* keeper = WindowFrameKeeper::of(window);
    if (keeper)
        keeper->setPaused(isOnboarding);
    if (isOnboarding) {
        window->setMinimumSize(onboardingSize);
        window->setMaximumSize(onboardingSize);
        window->resize(onboardingSize);
        if (QScreen* screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            window->setPosition(area.center() - QPoint(onboardingSize.width() / 2, onboardingSize.height() / 2));
        }
        if (auto* quick = qobject_cast<QQuickWindow*>(window))
            quick->setColor(VondrelColors::lightBackground());
        return;
    }
    window->setMinimumSize(minimumSize);
    // The largest size a window may take: no upper bound.
    constexpr int unbounded = (1 << 24) - 1;
    window->setMaximumSize(QSize(unbounded, unbounded));
    if (!keeper && settings) {
        keeper = new WindowFrameKeeper(window, settings);
        if (const auto stored = settings->takeWindowFrameAtStart())
            keeper->restore(*stored);
    }
}

} // namespace vondrel
