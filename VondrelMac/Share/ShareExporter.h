#pragma once

#include "VondrelMac/Share/ShareAction.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>

namespace vondrel {

class Printer;
class SavePanel;
class URLOpening;

// What the share menu does with a meeting's summary: each action takes the
// meeting's title and its summary's Markdown and nothing else. PDF, print,
// RTF and image render the summary (SummaryDocument); the Markdown file,
// the e-mail and the clipboard take it as it is. Nothing is said when an
// action succeeds or its panel is cancelled; a failure reaches the alert.
// Runs on the GUI thread; the panels and dialogs are modal.
class ShareExporter {
public:
    struct Services {
        std::shared_ptr<SavePanel> savePanel;
        std::shared_ptr<Printer> printer;
        // Takes the new message's mailto: link.
        std::shared_ptr<URLOpening> urlOpener;
        std::function<void(std::string)> alert;
    };

    explicit ShareExporter(Services services);

    void perform(ShareAction action, const std::string& title, const std::string& text);

    // A PDF file of Letter pages with 36-point margins.
    void exportPDF(const std::string& title, const std::string& text);
    // The print dialog for the document, 612 points wide.
    void printSummary(const std::string& title, const std::string& text);
    void exportRTF(const std::string& title, const std::string& text);
    void exportImage(const std::string& title, const std::string& text);
    // "# " + title + two line feeds + the summary, UTF-8.
    void exportMarkdown(const std::string& title, const std::string& text);
    // A new message with the title as subject and the summary as body, to no
    // one.
    void shareByEmail(const std::string& title, const std::string& text);
    // The summary as plain text, nothing else.
    void copyToClipboard(const std::string& title, const std::string& text);

    // The rendered summary, 800 points wide, drawn at twice the scale
    // (144 dpi) on white.
    static QImage summaryImage(const std::string& title, const std::string& text);

private:
    struct SavedFile;
    void saveFile(const SavedFile& kind, const std::string& title, const std::function<std::string()>& contents);

    Services services_;
};

} // namespace vondrel
