#pragma once

#include <string>

class QTextDocument;

namespace vondrel {

// Prints a document on the user's printer. The program shows the desktop's
// print dialog; tests record what they were handed.
class Printer {
public:
    virtual ~Printer() = default;

    // Prints `document`, laid out in points, under `title` once the user
    // confirms; false when the user cancels. Runs modally on the GUI thread;
    // throws std::runtime_error when the printer takes nothing.
    virtual bool print(QTextDocument& document, const std::string& title) = 0;
};

} // namespace vondrel
