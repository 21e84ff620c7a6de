/*
 * Asks for a save location with a modal Qt file dialog set up from the request, and turns the
 * first selected file into a path, or none when the dialog is cancelled.
 */
#include "VondrelMac/Environment/FileDialogSavePanel.h"

#include <QFileDialog>

namespace vondrel {

std::optional<std::filesystem::path> FileDialogSavePanel::choose(const Request& request)
{
    QFileDialog dialog(nullptr, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    switch (request.fileType) {
    case FileType::plainText:
        dialog.setNameFilter(QStringLiteral("Plain text (*.md *.txt)"));
        // Added when the typed name has no suffix: "minutes" comes back as "minutes.md".
        dialog.setDefaultSuffix(QStringLiteral("md"));
        break;
    case FileType::pdf:
        dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        break;
    }
    dialog.selectFile(QString::fromStdString(request.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace vondrel
