#pragma once

#include <QColor>
#include <QImage>

namespace vondrel::trayicon {

// The side of the pictures handed to the tray; it scales them down.
inline constexpr int pixelSize = 64;

// The application's mark on a clear square: two quotation marks leaning
// right by 10°, filled with `foreground` so they follow the panel's palette.
// One sixteenth of `size` is the unit; the marks sit 3 units below the top,
// the first 1 unit and the second 7.5 units in from the left.
QImage mark(const QColor& foreground, int size = pixelSize);
// The mark with the minutes to the next meeting on a tomato badge at its
// lower right (a tray shows no text beside its icon), bold under five.
QImage countdown(const QColor& foreground, int minutes, bool bold, int size = pixelSize);
// A red record dot inside a red ring.
QImage recording(int size = pixelSize);

} // namespace vondrel::trayicon
