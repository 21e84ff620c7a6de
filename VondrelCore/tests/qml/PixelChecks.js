// Colour comparisons for pixels read from grabbed or saved pictures.
.pragma library

// Whether two colours (colour values or names) match within `tolerance`
// steps of 255 per channel, alpha included.
function near(actual, expected, tolerance) {
    const a = Qt.color(String(actual))
    const e = Qt.color(String(expected))
    const t = (tolerance === undefined ? 3 : tolerance) / 255
    return Math.abs(a.r - e.r) <= t && Math.abs(a.g - e.g) <= t && Math.abs(a.b - e.b) <= t
        && Math.abs(a.a - e.a) <= t
}

// `top`, at its own opacity, over the opaque `back`.
function over(back, top) {
    const b = Qt.color(String(back))
    const t = Qt.color(String(top))
    return Qt.rgba(b.r * (1 - t.a) + t.r * t.a, b.g * (1 - t.a) + t.g * t.a, b.b * (1 - t.a) + t.b * t.a, 1)
}

function brightness(color) {
    const c = Qt.color(String(color))
    return c.r + c.g + c.b
}
