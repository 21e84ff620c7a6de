#pragma once

#include <string>

class QTextDocument;

namespace vondrel {

// Writes a laid-out document as RTF, which word processors open: a font and
// a colour table, then one paragraph per block with its indents, spacing and
// tab stops in twips (a bulleted item's bullet written before its text, a
// rule as the paragraph's bottom border, a code block's shading), and one
// group per run with its font, size in half-points, bold, italic,
// strikethrough, underline, colour and shading. Text outside ASCII is
// written as \uN escapes.
// Reads what SummaryDocument makes (fonts sized in pixels that stand for
// points); no document attributes are written.
class RtfWriter {
public:
    static std::string write(const QTextDocument& document);
};

} // namespace vondrel
