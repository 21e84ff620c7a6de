#pragma once

#include <QtGlobal>

class QPainter;

namespace vondrel {

// The application's logo on a 64-unit grid scaled to `size` points, drawn
// at the painter's origin: a dark rounded tile inset by 2 units, the quote
// glyph twice, slanted 10 degrees like italics, and three colour bars below.
// Outside the tile nothing is drawn. The colours are the same in every
// colour scheme.
void paintLogo(QPainter& painter, qreal size);

} // namespace vondrel
