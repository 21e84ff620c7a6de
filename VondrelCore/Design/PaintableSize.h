#pragma once

#include <QSizeF>

class QQuickItem;

namespace vondrel {

// A painted item has contents only while it is at least a point wide and
// high, as it is not during a growing animation's first frames: the scene
// graph's software painter sizes its canvas by rounding the item's size, and
// an empty canvas cannot be painted on (every paint call then warns). Each
// painted item calls this from its constructor and its geometryChange.
void showContentsWhenPaintable(QQuickItem& item, const QSizeF& size);

} // namespace vondrel
