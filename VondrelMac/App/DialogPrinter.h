#pragma once

#include "VondrelMac/Environment/Printer.h"

class QPrinter;

namespace vondrel {

// The desktop's print dialog over Qt Print Support, starting from the Letter
// page set-up the PDF export uses; the user may change printer and paper.
class DialogPrinter : public Printer {
public:
    bool print(QTextDocument& document, const std::string& title) override;

    // Prints onto a printer already set up (the dialog's, or a PDF file in
    // tests); throws std::runtime_error when it takes nothing.
    static void printOn(QPrinter& printer, QTextDocument& document, const std::string& title);
    // A high-resolution printer on the Letter page set-up.
    static void setUp(QPrinter& printer);
};

} // namespace vondrel
