/*
 * Carries out the share menu's actions on a summary. The file formats go through saveFile, which
 * asks for a location, builds the bytes and writes them; each export supplies only its wording and
 * a function that makes the contents. Printing, e-mail and the clipboard skip that path. Failures
 * travel as exceptions to the method that owns the action, which turns them into an alert. A
 * SummaryDocument is built afresh for each rendering, so the only state kept between actions is
 * the services.
 */
#include "VondrelMac/Share/ShareExporter.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/AI/AppleMailComposer.h"
#include "VondrelMac/Environment/Printer.h"
#include "VondrelMac/Environment/SavePanel.h"
#include "VondrelMac/Knowledge/MeetingPDF.h"
#include "VondrelMac/Share/ExportFileName.h"
#include "VondrelMac/Share/RtfWriter.h"
#include "VondrelMac/Share/SummaryDocument.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace vondrel {

namespace {

constexpr double kImageScale = 2;
// An inch is 0.0254 m, so this is about 39.37; QImage stores its resolution in dots per metre.
constexpr double kInchesPerMeter = 1 / 0.0254;
constexpr const char* kExportFailed = "Export failed: ";

} // namespace

// What tells the saved formats apart.
struct ShareExporter::SavedFile {
    const char* panelTitle;
    const char* extension;
    SavePanel::FileType fileType;
    // The alert's lead when writing fails.
    const char* failed;
};

ShareExporter::ShareExporter(Services services)
    : services_(std::move(services))
{
}

void ShareExporter::perform(ShareAction action, const std::string& title, const std::string& text)
{
    switch (action) {
    case ShareAction::pdf:
        return exportPDF(title, text);
    case ShareAction::print:
        return printSummary(title, text);
    case ShareAction::rtf:
        return exportRTF(title, text);
    case ShareAction::image:
        return exportImage(title, text);
    case ShareAction::markdown:
        return exportMarkdown(title, text);
    case ShareAction::email:
        return shareByEmail(title, text);
    case ShareAction::clipboard:
        return copyToClipboard(title, text);
    }
}

// The contents function runs only once a location is chosen, so a cancelled panel costs no
// rendering. It runs before saveFile returns, which is why callers can capture their arguments by
// reference.
void ShareExporter::saveFile(const SavedFile& kind, const std::string& title, const std::function<std::string()>& contents)
{
    const auto location = services_.savePanel->choose({kind.panelTitle, exportFileName(title) + kind.extension, kind.fileType});
    if (!location)
        return;
    try {
        // The contents are complete before the write begins, so an exception while making them
        // leaves a file already at that location untouched.
        platform::writeFileAtomically(*location, contents());
    } catch (const std::exception& error) {
        services_.alert(kind.failed + std::string(error.what()));
    }
}

void ShareExporter::exportPDF(const std::string& title, const std::string& text)
{
    saveFile({"Export Summary as PDF", ".pdf", SavePanel::FileType::pdf, "PDF export failed: "}, title, [&] {
        SummaryDocument document(text, title, SummaryDocument::kPageWidth);
        std::string pdf = documentPDF(document.document(), title);
        // Empty bytes signal failure here; throwing keeps an empty file from being written and
        // reaches the alert as "PDF export failed: PDF generation failed."
        if (pdf.empty())
            throw std::runtime_error("PDF generation failed.");
        return pdf;
    });
}

void ShareExporter::printSummary(const std::string& title, const std::string& text)
{
    SummaryDocument document(text, title, SummaryDocument::kPageWidth);
    try {
        services_.printer->print(document.document(), title);
    } catch (const std::exception& error) {
        services_.alert(kExportFailed + std::string(error.what()));
    }
}

void ShareExporter::exportRTF(const std::string& title, const std::string& text)
{
    saveFile({"Export Summary as Rich Text", ".rtf", SavePanel::FileType::rtf, kExportFailed}, title,
        [&] { return RtfWriter::write(SummaryDocument(text, title, SummaryDocument::kPageWidth).document()); });
}

QImage ShareExporter::summaryImage(const std::string& title, const std::string& text)
{
    const SummaryDocument document(text, title, SummaryDocument::kImageWidth);
    // Sizes are in pixels, two per point, so a width of 800 gives 1600. Rounding up keeps a
    // fractional last row or column.
    QImage image(static_cast<int>(std::ceil(document.width() * kImageScale)),
        static_cast<int>(std::ceil(document.height() * kImageScale)), QImage::Format_RGB32);
    // QImage is null when the size is too large or memory runs out. It must be checked before a
    // painter is opened on it.
    if (image.isNull())
        return image;
    // 72 * 2 / 0.0254 rounds to 5669 dots per metre, so programs that honour the resolution show
    // the image at its size in points.
    const int dotsPerMeter = static_cast<int>(std::lround(72 * kImageScale * kInchesPerMeter));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The document paints in points; scaling the painter fills the larger image without changing
    // the line breaks.
    painter.scale(kImageScale, kImageScale);
    document.paint(painter);
    return image;
}

void ShareExporter::exportImage(const std::string& title, const std::string& text)
{
    saveFile({"Export Summary as Image", ".png", SavePanel::FileType::png, kExportFailed}, title, [&] {
        const QImage image = summaryImage(title, text);
        if (image.isNull())
            throw std::runtime_error("The summary is too long to draw as one image.");
        // Encoded in memory, because saveFile writes the finished bytes itself.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            throw std::runtime_error("The image could not be encoded as PNG.");
        return buffer.data().toStdString();
    });
}

void ShareExporter::exportMarkdown(const std::string& title, const std::string& text)
{
    // The heading takes the title unfiltered; only the suggested file name is reduced.
    saveFile({"Export Summary as Markdown", ".md", SavePanel::FileType::plainText, kExportFailed}, title,
        [&] { return "# " + title + "\n\n" + text; });
}

void ShareExporter::shareByEmail(const std::string& title, const std::string& text)
{
    try {
        AppleMailComposer(services_.urlOpener).compose({{}, {}, {}, title, text});
    } catch (const std::exception& error) {
        // Shown without a lead, so the exception's text must make sense alone.
        services_.alert(error.what());
    }
}

// The title is unnamed because it isn't copied; the parameter keeps the signature in line with the
// other actions.
void ShareExporter::copyToClipboard(const std::string&, const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

} // namespace vondrel
