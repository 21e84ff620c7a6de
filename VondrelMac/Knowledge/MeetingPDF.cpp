/*
 * Turns Markdown into the bytes of a PDF. The text is formatted into a document, laid out in
 * points on pages of the printable size, and painted page by page through a painter scaled to the
 * device. The bytes collect in memory, so no file is touched. Painting changes the document's
 * margin, text options and page size.
 */
#include "VondrelMac/Knowledge/MeetingPDF.h"

#include "VondrelCore/Markdown/FormattedMarkdown.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace vondrel {

namespace {

// The unit documents are laid out in.
constexpr double kPointsPerInch = 72;

} // namespace

QPageLayout letterPageLayout()
{
    // Leaves 612 - 2 * 36 = 540 by 792 - 2 * 36 = 720 points to print on.
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

bool paintDocumentPages(QTextDocument& document, QPagedPaintDevice& device)
{
    const QRectF page = device.pageLayout().paintRect(QPageLayout::Point);
    document.setDocumentMargin(0);
    // Unhinted advances, so the lines break alike at every scale.
    QTextOption option = document.defaultTextOption();
    option.setUseDesignMetrics(true);
    document.setDefaultTextOption(option);
    // A page size makes the layout break lines onto pages.
    document.setPageSize(page.size());

    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter starts at the printable area's corner, in device pixels.
    const double scale = device.logicalDpiX() / kPointsPerInch;
    QAbstractTextDocumentLayout::PaintContext context;
    // Set explicitly, since the default palette may follow a dark desktop theme and give light
    // text on white paper.
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int index = 0; index < document.pageCount(); ++index) {
        // Beginning to paint has already opened the first page, so a new one is asked for only
        // from the second on.
        if (index > 0 && !device.newPage())
            return false;
        // The layout stacks its pages in one tall column. With 720-point pages, index 2 starts at
        // 1440, and text at 1500 lands 60 points down its page.
        const double top = index * page.height();
        painter.save();
        // Scaling comes before the shift, so the shift is counted in points and not in device
        // pixels.
        painter.scale(scale, scale);
        painter.translate(0, -top);
        context.clip = QRectF(0, top, page.width(), page.height());
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end();
}

std::string documentPDF(QTextDocument& document, std::string_view title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the writer before the buffer's bytes are read.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Vondrel"));
        writer.setTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
        writer.setPageLayout(letterPageLayout());
        if (!paintDocumentPages(document, writer))
            return {};
    }
    return buffer.data().toStdString();
}

void setPrintedMarkdown(QTextDocument& document, std::string_view markdown)
{
    FormattedMarkdownStyle style;
    style.font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Pixels, not points: a point size would be converted by the screen's resolution, at 96 dpi
    // making 16 layout units out of 12.
    style.font.setPixelSize(12);
    style.codeFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    setFormattedMarkdown(document, markdown, style);
}

std::string markdownPDF(std::string_view markdown, std::string_view title)
{
    QTextDocument document;
    setPrintedMarkdown(document, markdown);
    return documentPDF(document, title);
}

} // namespace vondrel
