#include "VondrelMac/Tray/TrayPanelPlacement.h"

#include "VondrelMac/Calendar/MeetingPopupPanel.h"

#include <algorithm>

namespace vondrel {

namespace {

constexpr int kGap = 4;

// `start` moved as little as needed for [start, start + length) to lie in
// [low, high); the low end wins when it cannot.
int clamped(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

} // namespace

QPoint trayPanelPosition(const QRect& icon, const QSize& panel, const QRect& available)
{
    if (!icon.isValid())
        return MeetingPopupPanel::popupPosition(available, panel);
    // QRect's bottom() and right() are the last pixels inside; the edges are one further.
    const int areaBottom = available.y() + available.height();
    const int below = icon.y() + icon.height() + kGap;
    const int above = icon.y() - kGap - panel.height();
    const int y = below + panel.height() <= areaBottom || above < available.y() ? below : above;
    return {clamped(icon.center().x() - panel.width() / 2, panel.width(), available.x(), available.x() + available.width()),
        clamped(y, panel.height(), available.y(), areaBottom)};
}

} // namespace vondrel
