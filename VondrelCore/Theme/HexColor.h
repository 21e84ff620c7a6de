#pragma once

#include <QColor>

#include <string_view>

namespace vondrel {

// An opaque sRGB colour from a hex string such as "e85d4d" or "#e85d4d".
// One leading "#" is dropped; the rest must be base-16 digits (one leading
// "+" allowed) whose value fits 64 bits, and only its lowest 24 bits are
// used. Anything else gives black: the parser never fails.
QColor colorFromHex(std::string_view hex);

// The forgiving reading of UTF-8 hex text that the desktop screens use for
// fixed colours and calendar colours: every character that is not a letter,
// mark or digit (of any script) is dropped from both ends, an optional "0x"
// or "0X" follows, and the hex digits up to the first other character give
// the value; its lowest 24 bits are the colour. No digits give black, and a
// value beyond 64 bits stays at the largest one (white).
QColor lenientColorFromHex(std::string_view hex);

} // namespace vondrel
