#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// A spring described by how it feels (response: the period of the undamped
// oscillation in seconds; dampingFraction: 1 settles without overshoot), with
// the equivalent settings of Qt Quick's SpringAnimation.
struct SpringMotion {
    Q_GADGET
    QML_VALUE_TYPE(springMotion)
    Q_PROPERTY(qreal response MEMBER response CONSTANT)
    Q_PROPERTY(qreal dampingFraction MEMBER dampingFraction CONSTANT)
    Q_PROPERTY(qreal blendDuration MEMBER blendDuration CONSTANT)
    Q_PROPERTY(qreal spring READ spring CONSTANT)
    Q_PROPERTY(qreal damping READ damping CONSTANT)

public:
    qreal response = 0;
    qreal dampingFraction = 0;
    qreal blendDuration = 0;

    // The `spring` and `damping` (with mass 1) that make SpringAnimation
    // follow this spring.
    qreal spring() const;
    qreal damping() const;
};

// A timed curve: `duration` in milliseconds and the cubic Bézier of the
// curve in the form Qt's Easing.BezierSpline takes.
struct CurveMotion {
    Q_GADGET
    QML_VALUE_TYPE(curveMotion)
    Q_PROPERTY(int duration MEMBER duration CONSTANT)
    Q_PROPERTY(QList<qreal> bezierCurve MEMBER bezierCurve CONSTANT)

public:
    int duration = 0;
    QList<qreal> bezierCurve;
};

// The three standard animations of state changes.
class LantroveAnimation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vondrel::SpringMotion quickSpring READ quickSpring CONSTANT)
    Q_PROPERTY(vondrel::CurveMotion easeOut READ easeOut CONSTANT)
    Q_PROPERTY(vondrel::SpringMotion standardSpring READ standardSpring CONSTANT)
    Q_PROPERTY(QList<qreal> easeOutCurve READ easeOutCurve CONSTANT)

public:
    using QObject::QObject;

    static SpringMotion quickSpring() { return {0.28, 0.55, 0}; }
    static CurveMotion easeOut() { return {250, easeOutCurve()}; }
    static SpringMotion standardSpring() { return {0.3, 0.7, 0}; }

    // The ease-out curve, for fades of other durations.
    static QList<qreal> easeOutCurve() { return {0, 0, 0.58, 1, 1, 1}; }
};

} // namespace vondrel
