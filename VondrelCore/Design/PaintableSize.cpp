/*
 * Sets or clears one item flag; 0.9 by 50 clears it.
 */
#include "VondrelCore/Design/PaintableSize.h"

#include <QQuickItem>

namespace vondrel {

void showContentsWhenPaintable(QQuickItem& item, const QSizeF& size)
{
    item.setFlag(QQuickItem::ItemHasContents, size.width() >= 1 && size.height() >= 1);
}

} // namespace vondrel
