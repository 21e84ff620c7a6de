#pragma once

#include <QString>
#include <QStringList>

namespace vondrel {

// The symbol names that are drawn from the desktop icon theme's symbolic
// icons rather than painted by SymbolIcon, and where each one's drawing is.

// The theme icon a symbol name maps to ("play.fill" to
// "media-playback-start-symbolic"); empty for a name the table lacks.
QString themeIconName(const QString& symbol);

// The SVG file of a symbol name's theme icon; empty when the name is not in
// the table or the theme is not installed.
QString themeIconFile(const QString& symbol);

// Every symbol name of the table, in order.
QStringList themedSymbolNames();

} // namespace vondrel
