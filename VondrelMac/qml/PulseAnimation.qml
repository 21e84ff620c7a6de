import QtQuick

// Makes the recording dot breathe: from full opacity to 0.4 in 1.2 s and
// back, without end, while the dot is shown. Used as a value source on the
// dot: `PulseAnimation on opacity { dot: theDot }`. A hidden dot asks for
// no frames; shown again, it starts over.
SequentialAnimation {
    id: pulse

    required property Item dot

    running: pulse.dot.visible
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
