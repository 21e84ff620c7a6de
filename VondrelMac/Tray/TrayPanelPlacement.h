#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vondrel {

// Where the tray panel's top-left corner goes, inside `available` (the
// screen's area free of panels and docks): under the tray icon, centred on
// it; above it when the tray sits too low for that; at the top right of the
// area when the tray does not say where its icon is (an invalid `icon`).
// Never outside `available` while the panel fits in it.
QPoint trayPanelPosition(const QRect& icon, const QSize& panel, const QRect& available);

} // namespace vondrel
