/*
 * Traces one closed contour from the top down the left side, round the tail and back up the right
 * side to its start.
 */
#include "VondrelCore/Theme/QuoteGlyph.h"

#include <QPainterPath>

namespace vondrel {

const QPainterPath& quoteGlyph()
{
    static const QPainterPath glyph = [] {
        QPainterPath path;
        path.moveTo(11, 0);
        path.cubicTo(5, 0, 1, 4, 1, 11);
        path.cubicTo(1, 17, 5, 20, 9, 20);
        path.lineTo(8, 23);
        path.cubicTo(7, 25, 5, 26, 3, 27);
        path.lineTo(4, 28);
        path.cubicTo(9, 27, 13, 23, 14, 18);
        path.cubicTo(16, 14, 16, 9, 14, 5);
        path.cubicTo(13, 2, 12, 1, 11, 0);
        path.closeSubpath();
        // Replaces QPainterPath's default odd-even rule.
        path.setFillRule(Qt::WindingFill);
        return path;
    }();
    return glyph;
}

} // namespace vondrel
