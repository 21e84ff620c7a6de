#include "VondrelMac/Knowledge/MeetingPDF.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace vondrel {

std::string plainTextPDF(std::string_view text, std::string_view title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Vondrel"));
        writer.setTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point));

        QTextDocument document;
        // Measured at the writer's resolution, so 12 points stay 12 points.
        document.documentLayout()->setPaintDevice(&writer);
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(12);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        // A closing line feed would add an empty line, and with it maybe a blank page.
        while (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        document.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
        // A page size makes the layout break lines onto pages.
        document.setPageSize(page.size());

        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        for (int index = 0; index < document.pageCount(); ++index) {
            if (index > 0)
                writer.newPage();
            const double top = index * page.height();
            painter.save();
            painter.translate(0, -top);
            context.clip = QRectF(0, top, page.width(), page.height());
            painter.setClipRect(context.clip);
            document.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        if (!painter.end())
            return {};
    }
    return buffer.data().toStdString();
}

} // namespace vondrel
