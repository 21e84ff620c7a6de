import QtQuick

// The two symbols the panes draw, painted so they need no icon theme:
// "arrow.up.circle.fill" (an upward arrow in a filled circle) and
// "bubble.left.and.text.bubble.right" (two speech bubbles facing each other,
// the right one with lines of text).
Canvas {
    id: icon

    property string name
    property color color: "black"

    implicitWidth: 22
    implicitHeight: 22
    onColorChanged: requestPaint()
    onNameChanged: requestPaint()

    function bubble(ctx, x, y, w, h, tailOnLeft) {
        const r = h * 0.3
        ctx.beginPath()
        ctx.moveTo(x + r, y)
        ctx.lineTo(x + w - r, y)
        ctx.arcTo(x + w, y, x + w, y + r, r)
        ctx.lineTo(x + w, y + h - r)
        ctx.arcTo(x + w, y + h, x + w - r, y + h, r)
        if (!tailOnLeft) {
            ctx.lineTo(x + w * 0.8, y + h)
            ctx.lineTo(x + w * 0.95, y + h * 1.3)
            ctx.lineTo(x + w * 0.62, y + h)
        }
        ctx.lineTo(x + r, y + h)
        if (tailOnLeft) {
            ctx.lineTo(x + w * 0.38, y + h)
            ctx.lineTo(x + w * 0.05, y + h * 1.3)
            ctx.lineTo(x + w * 0.2, y + h)
        }
        ctx.arcTo(x, y + h, x, y + h - r, r)
        ctx.lineTo(x, y + r)
        ctx.arcTo(x, y, x + r, y, r)
        ctx.closePath()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        ctx.fillStyle = icon.color
        ctx.strokeStyle = icon.color
        if (name === "arrow.up.circle.fill") {
            ctx.beginPath()
            ctx.arc(w / 2, h / 2, Math.min(w, h) / 2, 0, 2 * Math.PI)
            ctx.fill()
            // The arrow is cut out of the disc.
            ctx.globalCompositeOperation = "destination-out"
            ctx.lineWidth = Math.max(1.5, w * 0.1)
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.beginPath()
            ctx.moveTo(w / 2, h * 0.74)
            ctx.lineTo(w / 2, h * 0.28)
            ctx.moveTo(w * 0.31, h * 0.46)
            ctx.lineTo(w / 2, h * 0.27)
            ctx.lineTo(w * 0.69, h * 0.46)
            ctx.stroke()
            ctx.globalCompositeOperation = "source-over"
        } else if (name === "bubble.left.and.text.bubble.right") {
            ctx.lineWidth = Math.max(1, w * 0.045)
            bubble(ctx, w * 0.04, h * 0.1, w * 0.56, h * 0.4, true)
            ctx.stroke()
            bubble(ctx, w * 0.4, h * 0.38, w * 0.56, h * 0.4, false)
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            ctx.lineWidth = Math.max(1, h * 0.05)
            ctx.beginPath()
            for (let line = 0; line < 2; ++line) {
                const y = h * (0.51 + line * 0.13)
                ctx.moveTo(w * 0.5, y)
                ctx.lineTo(w * (line === 0 ? 0.86 : 0.74), y)
            }
            ctx.stroke()
            ctx.globalCompositeOperation = "source-over"
        }
    }
}
