#pragma once

#include <QColor>

#include <string_view>

namespace vondrel {

// An opaque sRGB colour from a hex string such as "e85d4d" or "#e85d4d".
// One leading "#" is dropped; the rest must be base-16 digits (one leading
// "+" allowed) whose value fits 64 bits, and only its lowest 24 bits are
// used. Anything else gives black: the parser never fails.
QColor colorFromHex(std::string_view hex);

} // namespace vondrel
