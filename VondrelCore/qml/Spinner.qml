import QtQuick

// A small indeterminate progress spinner: an open ring turning steadily.
Canvas {
    id: spinner

    property color color: "gray"
    property bool running: true

    implicitWidth: 16
    implicitHeight: 16
    onColorChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const lineWidth = Math.max(1.5, width * 0.12)
        ctx.lineWidth = lineWidth
        ctx.lineCap = "round"
        ctx.strokeStyle = spinner.color
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, (Math.min(width, height) - lineWidth) / 2, 0, 1.5 * Math.PI)
        ctx.stroke()
    }

    NumberAnimation on rotation {
        running: spinner.running && spinner.visible
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
}
