import QtQuick
import VondrelCore

// The one way to draw a symbol name. Most names map to the desktop icon
// theme's symbolic icons (SymbolImage, recoloured at the asked size); these
// are painted here so they need no icon theme:
// "arrow.up.circle.fill" (an upward arrow in a filled circle),
// "bubble.left.and.text.bubble.right" (two speech bubbles facing each other,
// the right one with lines of text), the shields of the network screen and
// the badge ("checkmark.shield.fill", "exclamationmark.shield.fill",
// "lock.shield"), warning triangles ("exclamationmark.triangle" and
// ".fill"), "wifi", "wifi.slash", "arrow.down.circle", "clock",
// "square.and.arrow.up", the category symbols ("brain", "cloud", "icloud",
// "airplane", "eye", "hand.raised.fill", "arrow.triangle.2.circlepath") and
// the badge's "cpu" and "list.bullet.rectangle", the settings' "arrow.up.right",
// and the batch import's
// "doc.on.doc", "waveform", "sparkles" and "checkmark.circle.fill", and the
// chat's layouts ("rectangle.bottomhalf.inset.filled", ".righthalf." and
// "rectangle.inset.filled"). Any other
// name draws a plain ring, so that every symbol keeps its place, and logs a
// warning naming it; "circle" is that ring on purpose.
Canvas {
    id: icon

    property string name
    property color color: "black"
    // Whether the name is drawn from the icon theme rather than painted here.
    readonly property bool themed: themeImage.available
    property string warnedName

    implicitWidth: 22
    implicitHeight: 22
    onColorChanged: requestPaint()
    onNameChanged: requestPaint()

    SymbolImage {
        id: themeImage
        anchors.fill: parent
        name: icon.name
        color: icon.color
    }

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

    // The outline of a cloud: three bumps over a flat base.
    function cloud(ctx, w, h) {
        ctx.beginPath()
        ctx.moveTo(w * 0.26, h * 0.78)
        ctx.arc(w * 0.26, h * 0.6, h * 0.18, Math.PI / 2, Math.PI * 1.5)
        ctx.arc(w * 0.45, h * 0.42, h * 0.22, Math.PI * 1.05, Math.PI * 1.85)
        ctx.arc(w * 0.72, h * 0.56, h * 0.22, Math.PI * 1.35, Math.PI / 2)
        ctx.closePath()
    }

    // A rectangle with rounded corners.
    function roundedRect(ctx, x, y, rw, rh, r) {
        ctx.beginPath()
        ctx.moveTo(x + r, y)
        ctx.arcTo(x + rw, y, x + rw, y + rh, r)
        ctx.arcTo(x + rw, y + rh, x, y + rh, r)
        ctx.arcTo(x, y + rh, x, y, r)
        ctx.arcTo(x, y, x + rw, y, r)
        ctx.closePath()
    }

    // An arc with an arrowhead at its end, for the circling arrows.
    function circlingArrow(ctx, cx, cy, r, from, to, size) {
        ctx.beginPath()
        ctx.arc(cx, cy, r, from, to)
        ctx.stroke()
        const ex = cx + r * Math.cos(to), ey = cy + r * Math.sin(to)
        // Along the circle's tangent, in the direction of travel.
        const tx = -Math.sin(to), ty = Math.cos(to)
        const nx = Math.cos(to), ny = Math.sin(to)
        ctx.beginPath()
        ctx.moveTo(ex + tx * size, ey + ty * size)
        ctx.lineTo(ex + nx * size * 0.9, ey + ny * size * 0.9)
        ctx.lineTo(ex - nx * size * 0.9, ey - ny * size * 0.9)
        ctx.closePath()
        ctx.fill()
    }

    // A four-pointed star whose sides bow in towards its centre.
    function sparkle(ctx, cx, cy, r) {
        const bow = r * 0.14
        ctx.moveTo(cx, cy - r)
        ctx.quadraticCurveTo(cx + bow, cy - bow, cx + r, cy)
        ctx.quadraticCurveTo(cx + bow, cy + bow, cx, cy + r)
        ctx.quadraticCurveTo(cx - bow, cy + bow, cx - r, cy)
        ctx.quadraticCurveTo(cx - bow, cy - bow, cx, cy - r)
        ctx.closePath()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width, h = height
        ctx.fillStyle = icon.color
        ctx.strokeStyle = icon.color
        if (themeImage.available) {
            return
        } else if (name === "arrow.up.circle.fill") {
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
        } else if (name === "cloud" || name === "icloud") {
            ctx.lineWidth = Math.max(1, w * 0.08)
            ctx.lineJoin = "round"
            cloud(ctx, w, h)
            ctx.stroke()
        } else if (name === "airplane") {
            // Seen from above, nose up: fuselage, swept wings, tailplane.
            ctx.beginPath()
            ctx.moveTo(w / 2, h * 0.04)
            ctx.quadraticCurveTo(w * 0.57, h * 0.08, w * 0.57, h * 0.2)
            ctx.lineTo(w * 0.57, h * 0.38)
            ctx.lineTo(w * 0.95, h * 0.58)
            ctx.lineTo(w * 0.95, h * 0.66)
            ctx.lineTo(w * 0.57, h * 0.56)
            ctx.lineTo(w * 0.56, h * 0.8)
            ctx.lineTo(w * 0.7, h * 0.9)
            ctx.lineTo(w * 0.7, h * 0.96)
            ctx.lineTo(w / 2, h * 0.91)
            ctx.lineTo(w * 0.3, h * 0.96)
            ctx.lineTo(w * 0.3, h * 0.9)
            ctx.lineTo(w * 0.44, h * 0.8)
            ctx.lineTo(w * 0.43, h * 0.56)
            ctx.lineTo(w * 0.05, h * 0.66)
            ctx.lineTo(w * 0.05, h * 0.58)
            ctx.lineTo(w * 0.43, h * 0.38)
            ctx.lineTo(w * 0.43, h * 0.2)
            ctx.quadraticCurveTo(w * 0.43, h * 0.08, w / 2, h * 0.04)
            ctx.closePath()
            ctx.fill()
        } else if (name === "arrow.up.right") {
            // A diagonal arrow pointing out of the box, as links that leave the view do.
            ctx.lineWidth = Math.max(1, w * 0.12)
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.beginPath()
            ctx.moveTo(w * 0.2, h * 0.8)
            ctx.lineTo(w * 0.78, h * 0.22)
            ctx.moveTo(w * 0.36, h * 0.22)
            ctx.lineTo(w * 0.78, h * 0.22)
            ctx.lineTo(w * 0.78, h * 0.64)
            ctx.stroke()
        } else if (name === "eye") {
            ctx.lineWidth = Math.max(1, w * 0.08)
            ctx.beginPath()
            ctx.moveTo(w * 0.04, h / 2)
            ctx.quadraticCurveTo(w / 2, h * 0.02, w * 0.96, h / 2)
            ctx.quadraticCurveTo(w / 2, h * 0.98, w * 0.04, h / 2)
            ctx.closePath()
            ctx.stroke()
            ctx.beginPath()
            ctx.arc(w / 2, h / 2, Math.min(w, h) * 0.16, 0, 2 * Math.PI)
            ctx.fill()
        } else if (name === "cpu") {
            // A chip: body, die, and three pins on each side.
            ctx.lineWidth = Math.max(1, w * 0.07)
            roundedRect(ctx, w * 0.22, h * 0.22, w * 0.56, h * 0.56, w * 0.08)
            ctx.stroke()
            ctx.fillRect(w * 0.38, h * 0.38, w * 0.24, h * 0.24)
            ctx.lineCap = "round"
            ctx.beginPath()
            for (let pin = 0; pin < 3; ++pin) {
                const along = 0.34 + pin * 0.16
                ctx.moveTo(w * along, h * 0.05); ctx.lineTo(w * along, h * 0.2)
                ctx.moveTo(w * along, h * 0.8); ctx.lineTo(w * along, h * 0.95)
                ctx.moveTo(w * 0.05, h * along); ctx.lineTo(w * 0.2, h * along)
                ctx.moveTo(w * 0.8, h * along); ctx.lineTo(w * 0.95, h * along)
            }
            ctx.stroke()
        } else if (name === "brain") {
            // Two lobes of bumps either side of a middle fold.
            ctx.lineWidth = Math.max(1, w * 0.07)
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            for (const side of [-1, 1]) {
                const x = function(f) { return w / 2 + side * w * f }
                ctx.beginPath()
                ctx.moveTo(x(0), h * 0.12)
                ctx.quadraticCurveTo(x(0.2), h * 0.02, x(0.3), h * 0.16)
                ctx.quadraticCurveTo(x(0.48), h * 0.2, x(0.42), h * 0.42)
                ctx.quadraticCurveTo(x(0.52), h * 0.6, x(0.38), h * 0.74)
                ctx.quadraticCurveTo(x(0.32), h * 0.94, x(0.14), h * 0.88)
                ctx.quadraticCurveTo(x(0.04), h * 0.96, x(0), h * 0.86)
                ctx.lineTo(x(0), h * 0.12)
                ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(x(0.06), h * 0.4)
                ctx.quadraticCurveTo(x(0.2), h * 0.34, x(0.26), h * 0.46)
                ctx.moveTo(x(0.1), h * 0.64)
                ctx.quadraticCurveTo(x(0.22), h * 0.58, x(0.3), h * 0.66)
                ctx.stroke()
            }
        } else if (name === "hand.raised.fill") {
            // Four fingers and a thumb as thick rounded strokes over a palm.
            ctx.lineCap = "round"
            ctx.lineWidth = w * 0.14
            ctx.beginPath()
            const tips = [[0.3, 0.22], [0.44, 0.1], [0.58, 0.12], [0.72, 0.24]]
            for (const tip of tips) {
                ctx.moveTo(w * tip[0], h * 0.56)
                ctx.lineTo(w * tip[0], h * tip[1])
            }
            ctx.moveTo(w * 0.26, h * 0.66)
            ctx.lineTo(w * 0.12, h * 0.46)
            ctx.stroke()
            roundedRect(ctx, w * 0.23, h * 0.42, w * 0.56, h * 0.5, w * 0.2)
            ctx.fill()
        } else if (name === "arrow.triangle.2.circlepath") {
            ctx.lineWidth = Math.max(1, w * 0.08)
            ctx.lineCap = "round"
            const r = Math.min(w, h) * 0.34
            circlingArrow(ctx, w / 2, h / 2, r, Math.PI * 1.1, Math.PI * 1.85, w * 0.13)
            circlingArrow(ctx, w / 2, h / 2, r, Math.PI * 0.1, Math.PI * 0.85, w * 0.13)
        } else if (name === "list.bullet.rectangle") {
            ctx.lineWidth = Math.max(1, w * 0.07)
            roundedRect(ctx, w * 0.05, h * 0.14, w * 0.9, h * 0.72, w * 0.1)
            ctx.stroke()
            ctx.lineCap = "round"
            for (let line = 0; line < 3; ++line) {
                const y = h * (0.33 + line * 0.17)
                ctx.beginPath()
                ctx.arc(w * 0.25, y, Math.max(0.6, w * 0.05), 0, 2 * Math.PI)
                ctx.fill()
                ctx.beginPath()
                ctx.moveTo(w * 0.37, y)
                ctx.lineTo(w * 0.78, y)
                ctx.stroke()
            }
        } else if (name === "doc.on.doc") {
            ctx.lineWidth = Math.max(1, w * 0.07)
            ctx.lineJoin = "round"
            roundedRect(ctx, w * 0.12, h * 0.06, w * 0.5, h * 0.62, w * 0.08)
            ctx.stroke()
            // The front page hides the back one where they overlap.
            roundedRect(ctx, w * 0.38, h * 0.32, w * 0.5, h * 0.62, w * 0.08)
            ctx.globalCompositeOperation = "destination-out"
            ctx.fill()
            ctx.globalCompositeOperation = "source-over"
            ctx.stroke()
            ctx.lineCap = "round"
            ctx.beginPath()
            for (let line = 0; line < 3; ++line) {
                const y = h * (0.5 + line * 0.13)
                ctx.moveTo(w * 0.5, y)
                ctx.lineTo(w * (line === 2 ? 0.66 : 0.76), y)
            }
            ctx.stroke()
        } else if (name === "waveform") {
            // Bars of different lengths about the middle line.
            const lengths = [0.24, 0.5, 0.86, 0.6, 0.36, 0.72, 0.3]
            ctx.lineWidth = Math.max(1, w * 0.07)
            ctx.lineCap = "round"
            ctx.beginPath()
            lengths.forEach((length, index) => {
                const x = w * (0.14 + index * 0.12)
                ctx.moveTo(x, h * (0.5 - length / 2))
                ctx.lineTo(x, h * (0.5 + length / 2))
            })
            ctx.stroke()
        } else if (name === "rectangle.bottomhalf.inset.filled" || name === "rectangle.righthalf.inset.filled"
                   || name === "rectangle.inset.filled") {
            // A window outline with the chosen part filled inside it.
            ctx.lineWidth = Math.max(1, w * 0.08)
            roundedRect(ctx, w * 0.06, h * 0.14, w * 0.88, h * 0.72, w * 0.12)
            ctx.stroke()
            const inset = w * 0.17
            const left = w * 0.06 + inset, top = h * 0.14 + inset
            const right = w * 0.94 - inset, bottom = h * 0.86 - inset
            const fromX = name === "rectangle.righthalf.inset.filled" ? (left + right) / 2 : left
            const fromY = name === "rectangle.bottomhalf.inset.filled" ? (top + bottom) / 2 : top
            roundedRect(ctx, fromX, fromY, right - fromX, bottom - fromY, w * 0.04)
            ctx.fill()
        } else if (name === "sparkles") {
            ctx.beginPath()
            sparkle(ctx, w * 0.4, h * 0.58, Math.min(w, h) * 0.38)
            sparkle(ctx, w * 0.78, h * 0.2, Math.min(w, h) * 0.17)
            sparkle(ctx, w * 0.82, h * 0.8, Math.min(w, h) * 0.11)
            ctx.fill()
        } else if (name === "checkmark.circle.fill") {
            ctx.beginPath()
            ctx.arc(w / 2, h / 2, Math.min(w, h) / 2, 0, 2 * Math.PI)
            ctx.fill()
            // The check is cut out of the disc.
            ctx.globalCompositeOperation = "destination-out"
            ctx.lineWidth = Math.max(1.5, w * 0.1)
            ctx.lineCap = "round"
            ctx.lineJoin = "round"
            ctx.beginPath()
            ctx.moveTo(w * 0.3, h * 0.52)
            ctx.lineTo(w * 0.44, h * 0.66)
            ctx.lineTo(w * 0.71, h * 0.36)
            ctx.stroke()
            ctx.globalCompositeOperation = "source-over"
        } else {
            ctx.lineWidth = Math.max(1, w * 0.1)
            ctx.beginPath()
            ctx.arc(w / 2, h / 2, Math.min(w, h) * 0.4, 0, 2 * Math.PI)
            ctx.stroke()
            if (name !== "" && name !== "circle" && name !== warnedName) {
                warnedName = name
                console.warn("SymbolIcon: no drawing for the symbol name \"" + name + "\"")
            }
        }
    }
}
