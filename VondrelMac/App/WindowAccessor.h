#pragma once

#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace vondrel {

class SettingsArea;

// Adapts the main window to the first-run flow or to normal use: while
// onboarding it is fixed at 720 × 640, centred, on the light background;
// otherwise it is resizable from 280 × 300 up with no upper bound, keeping
// its size and place. In normal use it also comes back as it was left: the
// first time the rules apply there, the frame and the maximised state that
// `settings` held at the start are restored, and from then on every change
// is kept (the first run's fixed size never is). QML makes its own, as a
// singleton.
class WindowAccessor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE(<QWindow>)
    Q_MOC_INCLUDE("VondrelMac/Settings/SettingsArea.h")
public:
    static constexpr QSize onboardingSize{720, 640};
    static constexpr QSize minimumSize{280, 300};

    using QObject::QObject;

    // Nothing happens for a window that is not there yet; the next change
    // applies the rules. Without settings nothing is restored or kept.
    Q_INVOKABLE void applyRules(QWindow* window, bool isOnboarding, SettingsArea* settings = nullptr) const;
};

} // namespace vondrel
