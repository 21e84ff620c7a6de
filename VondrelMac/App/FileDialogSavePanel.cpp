/*
 * Turns a save request into a Qt save dialog with the filter and suffix of the file type, and
 * returns the chosen path without writing anything, or nullopt when the user cancels.
 */
#include "VondrelMac/App/FileDialogSavePanel.h"

#include "VondrelMac/App/DialogPlacement.h"

#include <QFileDialog>

namespace vondrel {

namespace {

struct DialogFilter {
    const char* nameFilter;
    const char* defaultSuffix;
};

DialogFilter filterFor(SavePanel::FileType type)
{
    switch (type) {
    case SavePanel::FileType::plainText:
        return {"Plain text (*.md *.txt)", "md"};
    case SavePanel::FileType::pdf:
        return {"PDF (*.pdf)", "pdf"};
    case SavePanel::FileType::rtf:
        return {"Rich Text (*.rtf)", "rtf"};
    case SavePanel::FileType::png:
        return {"PNG image (*.png)", "png"};
    }
    // Reached only by a value that no case names. The switch has no default, so a compiler can
    // warn when a new file type lacks its case.
    return {"", ""};
}

} // namespace

std::optional<std::filesystem::path> FileDialogSavePanel::choose(const Request& request)
{
    QFileDialog dialog(nullptr, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const DialogFilter filter = filterFor(request.fileType);
    dialog.setNameFilter(QString::fromUtf8(filter.nameFilter));
    // Added when the typed name has no suffix: for plain text, notes becomes notes.md, while
    // notes.txt stays as typed.
    dialog.setDefaultSuffix(QString::fromUtf8(filter.defaultSuffix));
    dialog.selectFile(QString::fromStdString(request.proposedName));
    placeAboveAskingWindow(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace vondrel
