#pragma once

#include "VondrelMac/Environment/FileRevealer.h"

#include <QUrl>

#include <functional>

namespace vondrel {

// Asks the session's file manager to show the file selected
// (org.freedesktop.FileManager1.ShowItems); when no file manager answers,
// opens the file's folder with the desktop's handler instead. Never runs a
// program of its own.
class DesktopFileRevealer : public FileRevealer {
public:
    // Opens a folder's URL: QDesktopServices in the program.
    using FolderOpener = std::function<void(const QUrl&)>;

    explicit DesktopFileRevealer(FolderOpener openFolder = {});

    void reveal(const std::filesystem::path& file) override;

private:
    FolderOpener openFolder_;
};

} // namespace vondrel
