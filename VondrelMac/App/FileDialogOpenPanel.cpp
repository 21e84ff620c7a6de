/*
 * Builds a Qt file dialog from the request, runs it modally above the asking window and returns
 * the chosen paths, or an empty list when the user cancels.
 */
#include "VondrelMac/App/FileDialogOpenPanel.h"

#include "VondrelMac/App/DialogPlacement.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMimeDatabase>

namespace vondrel {

namespace {

// Every file name pattern of the audio types the system knows.
QString audioFilter()
{
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        if (type.name().startsWith(QStringLiteral("audio/")))
            patterns += type.globPatterns();
    // Audio types can share a pattern, and each should be listed once. With *.mp3 and *.ogg left,
    // the filter reads Audio (*.mp3 *.ogg).
    patterns.removeDuplicates();
    return QStringLiteral("Audio (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

std::vector<std::filesystem::path> FileDialogOpenPanel::chooseAll(const Request& request)
{
    QFileDialog dialog(nullptr, QString::fromStdString(request.title));
    // The desktop's own dialog has no room for the explanation.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A folder request ignores severalFiles and gets no audio filter.
    if (request.chooseFolder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(request.severalFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setNameFilter(audioFilter());
    }
    // The message goes into a new last row across all columns, and the dialog owns the label. If
    // the layout is not a grid, the dialog opens without the message.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(new QLabel(QString::fromStdString(request.message), &dialog), grid->rowCount(), 0, 1, grid->columnCount());
    placeAboveAskingWindow(dialog);
    std::vector<std::filesystem::path> chosen;
    if (dialog.exec() != QDialog::Accepted)
        return chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.emplace_back(file.toStdString());
    return chosen;
}

} // namespace vondrel
