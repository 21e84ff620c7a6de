import QtQuick
// The effects module ships no type description for its private part.
import Qt5Compat.GraphicalEffects // qmllint disable import
import VondrelCore

// A band of light that crosses a title once each time its recording starts
// being renamed; only the glyphs are lit. Lay it over the title
// (`anchors.fill: title`). A shimmer made while the rename already runs shows
// the band off the title and waits for the next start.
Item {
    id: shimmer

    required property Item title
    property bool isActive: false
    // The band's centre in units of the title's width; -1 and 1.5 lie
    // outside it.
    property real shimmerPhase: -1.0
    readonly property bool isPassing: pass.running
    readonly property color accent: VondrelColors.lightAccent

    visible: shimmer.isActive

    // Only a change to true starts a pass, not the first value (also when
    // it arrives while the title is being made).
    QtObject {
        id: internal
        property bool completed: false
    }
    Component.onCompleted: internal.completed = true
    onIsActiveChanged: {
        if (!internal.completed || !shimmer.isActive)
            return
        pass.stop()
        shimmer.shimmerPhase = -0.5
        pass.start()
    }

    NumberAnimation {
        id: pass
        target: shimmer
        property: "shimmerPhase"
        from: -0.5
        to: 1.5
        duration: 1000
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    // The band is 0.6 of the title wide; outside it the light is clear.
    Item {
        id: light
        anchors.fill: parent
        visible: false
        clip: true

        Rectangle {
            x: (shimmer.shimmerPhase - 0.3) * light.width
            width: 0.6 * light.width
            height: light.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.25; color: Qt.rgba(shimmer.accent.r, shimmer.accent.g, shimmer.accent.b, 0.35) }
                GradientStop { position: 0.5; color: Qt.rgba(shimmer.accent.r, shimmer.accent.g, shimmer.accent.b, 0.5) }
                GradientStop { position: 0.75; color: Qt.rgba(shimmer.accent.r, shimmer.accent.g, shimmer.accent.b, 0.35) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
    }

    OpacityMask {
        id: litGlyphs
        anchors.fill: parent
        source: light
        maskSource: shimmer.title
        visible: false
    }

    Blend {
        anchors.fill: parent
        source: shimmer.title
        foregroundSource: litGlyphs
        mode: "softLight"
    }
}
