import QtQuick

// Makes the recording dot breathe: from full opacity to 0.4 in 1.2 s and
// back, without end, from the moment the dot is made. Used as a value source:
// `PulseAnimation on opacity {}`.
SequentialAnimation {
    loops: Animation.Infinite

    NumberAnimation {
        from: 1.0
        to: 0.4
        duration: 1200
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }
    NumberAnimation {
        from: 0.4
        to: 1.0
        duration: 1200
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }
}
