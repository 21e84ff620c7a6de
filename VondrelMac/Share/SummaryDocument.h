#pragma once

#include <memory>
#include <string_view>

class QPainter;
class QTextDocument;

namespace vondrel {

// A meeting's AI summary as the share menu renders it for PDF, print, RTF
// and image: the title as a 24-point bold heading, then the summary read as
// the notes are everywhere else (setFormattedMarkdown): headings of every
// level, bulleted lists whatever their marker, numbered lists, rules, quotes,
// code and emphasis, with their marks gone.
//
// The document is laid out in points: it has no paint device of its own and
// its fonts are sized in pixels that stand for points, so one layout serves
// a PDF, a printer and a 2x image, each drawn at its own scale.
class SummaryDocument {
public:
    // The white margin around the text on every side.
    static constexpr double kInset = 36;
    // The widths the exports render at: PDF, print and RTF on a Letter
    // page; the image wider.
    static constexpr double kPageWidth = 612;
    static constexpr double kImageWidth = 800;

    SummaryDocument(std::string_view markdown, std::string_view title, double width);
    ~SummaryDocument();
    SummaryDocument(SummaryDocument&&) noexcept;
    SummaryDocument& operator=(SummaryDocument&&) noexcept;

    QTextDocument& document() const { return *document_; }
    double width() const;
    // The height of the laid-out text (insets not counted) plus 80 points.
    double height() const;
    // Draws the document from the painter's origin, in points: a white
    // rectangle of width x height and the text on it.
    void paint(QPainter& painter) const;

private:
    std::unique_ptr<QTextDocument> document_;
};

} // namespace vondrel
