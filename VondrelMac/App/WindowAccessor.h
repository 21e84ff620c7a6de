#pragma once

#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace vondrel {

// Adapts the main window to the first-run flow or to normal use: while
// onboarding it is fixed at 720 × 640, centred, on the light background;
// otherwise it is resizable from 280 × 300 up with no upper bound, keeping
// its size and place. QML makes its own, as a singleton.
class WindowAccessor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE(<QWindow>)
public:
    static constexpr QSize onboardingSize{720, 640};
    static constexpr QSize minimumSize{280, 300};

    using QObject::QObject;

    // Nothing happens for a window that is not there yet; the next change applies the rules.
    Q_INVOKABLE void applyRules(QWindow* window, bool isOnboarding) const;
};

} // namespace vondrel
