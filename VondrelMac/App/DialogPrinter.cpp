/*
 * Lets the user adjust a printer preset to the Letter layout, then paints the document's pages on
 * it; a cancelled dialog returns false, while a printer that takes no pages raises an exception.
 */
#include "VondrelMac/App/DialogPrinter.h"

#include "VondrelMac/App/DialogPlacement.h"

#include "VondrelMac/Knowledge/MeetingPDF.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

#include <stdexcept>

namespace vondrel {

void DialogPrinter::setUp(QPrinter& printer)
{
    printer.setPageLayout(letterPageLayout());
}

void DialogPrinter::printOn(QPrinter& printer, QTextDocument& document, const std::string& title)
{
    printer.setDocName(QString::fromStdString(title));
    if (!paintDocumentPages(document, printer))
        throw std::runtime_error("The printer did not accept the document.");
}

bool DialogPrinter::print(QTextDocument& document, const std::string& title)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer);
    // The dialog edits this same printer object, so the preset has to come first, and the user's
    // choices are already in place when printOn runs.
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("Print"));
    placeAboveAskingWindow(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printOn(printer, document, title);
    return true;
}

} // namespace vondrel
