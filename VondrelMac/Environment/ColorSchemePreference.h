#pragma once

#include <QObject>

namespace vondrel {

// Whether the desktop prefers dark colours, which the System theme follows
// as it changes. The program asks the desktop's settings portal; tests give
// a portal of their own.
class ColorSchemePreference : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isDark() const = 0;

signals:
    void isDarkChanged();
};

} // namespace vondrel
