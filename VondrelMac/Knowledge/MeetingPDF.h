#pragma once

#include <string>
#include <string_view>

class QPageLayout;
class QPagedPaintDevice;
class QTextDocument;

namespace vondrel {

// The page set-up of what the program prints: US Letter (612 x 792 points)
// with 36-point margins.
QPageLayout letterPageLayout();

// Paints `document`, laid out in points (no paint device of its own, fonts
// sized in pixels that stand for points), onto as many pages of `device` as
// it needs, black on white. The page margins are the document's margins, so
// its own margin is set to none and its page size to the page's printable
// area. False when nothing could be painted.
bool paintDocumentPages(QTextDocument& document, QPagedPaintDevice& device);

// `document` painted onto Letter pages, as above; the PDF's bytes, or empty
// text when no PDF could be painted.
std::string documentPDF(QTextDocument& document, std::string_view title);

// `markdown` formatted as the notes are read (headings, emphasis, lists,
// rules: setFormattedMarkdown), in the system font at 12 points, black on
// white, on as many US Letter pages (612 x 792 points, 36-point margins) as
// it needs; the PDF's bytes, or empty text when no PDF could be painted.
std::string markdownPDF(std::string_view markdown, std::string_view title);

// The same formatted document, laid out as markdownPDF pages it, for a
// picture of the page.
void setPrintedMarkdown(QTextDocument& document, std::string_view markdown);

} // namespace vondrel
