import QtQuick

// The symbols the screens draw, painted so they need no icon theme:
// "arrow.up.circle.fill" (an upward arrow in a filled circle),
// "bubble.left.and.text.bubble.right" (two speech bubbles facing each other,
// the right one with lines of text), the shields of the network screen and
// the badge ("checkmark.shield.fill", "exclamationmark.shield.fill",
// "lock.shield"), warning triangles ("exclamationmark.triangle" and
// ".fill"), "wifi", "wifi.slash", "arrow.down.circle", "clock" and
// "square.and.arrow.up". Any other name draws a plain ring, so that every
// symbol keeps its place.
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

    function shield(ctx, w, h) {
        ctx.beginPath()
        ctx.moveTo(w / 2, h * 0.04)
        ctx.lineTo(w * 0.88, h * 0.18)
        ctx.quadraticCurveTo(w * 0.88, h * 0.78, w / 2, h * 0.96)
        ctx.quadraticCurveTo(w * 0.12, h * 0.78, w * 0.12, h * 0.18)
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
        } else if (name.indexOf("shield") >= 0) {
            shield(ctx, w, h)
            if (name === "lock.shield") {
                ctx.lineWidth = Math.max(1, w * 0.08)
                ctx.stroke()
                ctx.fillRect(w * 0.36, h * 0.45, w * 0.28, h * 0.22)
            } else {
                ctx.fill()
                ctx.globalCompositeOperation = "destination-out"
                ctx.lineWidth = Math.max(1.2, w * 0.1)
                ctx.lineCap = "round"
                ctx.beginPath()
                if (name === "exclamationmark.shield.fill") {
                    ctx.moveTo(w / 2, h * 0.28)
                    ctx.lineTo(w / 2, h * 0.55)
                    ctx.moveTo(w / 2, h * 0.7)
                    ctx.lineTo(w / 2, h * 0.71)
                } else {
                    ctx.moveTo(w * 0.33, h * 0.5)
                    ctx.lineTo(w * 0.46, h * 0.63)
                    ctx.lineTo(w * 0.68, h * 0.36)
                }
                ctx.stroke()
                ctx.globalCompositeOperation = "source-over"
            }
        } else if (name.indexOf("exclamationmark.triangle") === 0) {
            ctx.beginPath()
            ctx.moveTo(w / 2, h * 0.06)
            ctx.lineTo(w * 0.96, h * 0.92)
            ctx.lineTo(w * 0.04, h * 0.92)
            ctx.closePath()
            ctx.lineWidth = Math.max(1, w * 0.08)
            if (name === "exclamationmark.triangle.fill") {
                ctx.fill()
                ctx.globalCompositeOperation = "destination-out"
            } else {
                ctx.stroke()
            }
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.moveTo(w / 2, h * 0.38)
            ctx.lineTo(w / 2, h * 0.62)
            ctx.moveTo(w / 2, h * 0.76)
            ctx.lineTo(w / 2, h * 0.77)
            ctx.stroke()
            ctx.globalCompositeOperation = "source-over"
        } else if (name === "wifi" || name === "wifi.slash") {
            ctx.lineWidth = Math.max(1.2, w * 0.09)
            ctx.lineCap = "round"
            for (let ring = 1; ring <= 3; ++ring) {
                ctx.beginPath()
                ctx.arc(w / 2, h * 0.9, Math.min(w, h) * 0.27 * ring, Math.PI * 1.25, Math.PI * 1.75)
                ctx.stroke()
            }
            if (name === "wifi.slash") {
                ctx.beginPath()
                ctx.moveTo(w * 0.15, h * 0.1)
                ctx.lineTo(w * 0.85, h * 0.95)
                ctx.stroke()
            }
        } else if (name === "arrow.down.circle" || name === "clock") {
            ctx.lineWidth = Math.max(1, w * 0.08)
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(w / 2, h / 2, Math.min(w, h) * 0.44, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.beginPath()
            if (name === "clock") {
                ctx.moveTo(w / 2, h * 0.25)
                ctx.lineTo(w / 2, h / 2)
                ctx.lineTo(w * 0.68, h * 0.6)
            } else {
                ctx.moveTo(w / 2, h * 0.27)
                ctx.lineTo(w / 2, h * 0.72)
                ctx.moveTo(w * 0.32, h * 0.55)
                ctx.lineTo(w / 2, h * 0.73)
                ctx.lineTo(w * 0.68, h * 0.55)
            }
            ctx.stroke()
        } else if (name === "square.and.arrow.up") {
            ctx.lineWidth = Math.max(1, w * 0.08)
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.beginPath()
            ctx.moveTo(w * 0.32, h * 0.4)
            ctx.lineTo(w * 0.18, h * 0.4)
            ctx.lineTo(w * 0.18, h * 0.94)
            ctx.lineTo(w * 0.82, h * 0.94)
            ctx.lineTo(w * 0.82, h * 0.4)
            ctx.lineTo(w * 0.68, h * 0.4)
            ctx.moveTo(w / 2, h * 0.62)
            ctx.lineTo(w / 2, h * 0.06)
            ctx.moveTo(w * 0.32, h * 0.22)
            ctx.lineTo(w / 2, h * 0.05)
            ctx.lineTo(w * 0.68, h * 0.22)
            ctx.stroke()
        } else {
            ctx.lineWidth = Math.max(1, w * 0.1)
            ctx.beginPath()
            ctx.arc(w / 2, h / 2, Math.min(w, h) * 0.4, 0, 2 * Math.PI)
            ctx.stroke()
        }
    }
}
