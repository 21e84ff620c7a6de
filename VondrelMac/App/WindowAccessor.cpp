#include "VondrelMac/App/WindowAccessor.h"

#include "VondrelCore/Theme/VondrelColors.h"

#include <QQuickWindow>
#include <QScreen>

namespace vondrel {

void WindowAccessor::applyRules(QWindow* window, bool isOnboarding) const
{
    if (!window)
        return;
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
}

} // namespace vondrel
