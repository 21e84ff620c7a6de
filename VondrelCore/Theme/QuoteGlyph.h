#pragma once

class QPainterPath;

namespace vondrel {

// The closed outline of one quotation mark of the application's mark, in
// glyph units: x to the right, y downwards, within 16 by 28 with its top-left
// design point at the origin. Built once on first use (from any thread) and
// kept; the tray icon and the logo views place and fill copies of it.
const QPainterPath& quoteGlyph();

} // namespace vondrel
