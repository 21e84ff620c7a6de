#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The decisions of the on-device processing badge that do not depend on how
// it is drawn.
class OnDeviceBadgeRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Below 1 s: "%.0f ms" (negative times included); below 60 s: "%.1f
    // seconds"; otherwise "<minutes>m <seconds>s" of the whole seconds, with
    // no hours unit. Empty for a time that is not finite or whose whole
    // seconds do not fit 64 bits: such a time gets no row.
    Q_INVOKABLE static QString formattedTime(double seconds);
};

} // namespace vondrel
