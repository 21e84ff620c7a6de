#include "VondrelMac/tests/qml/HeaderTestSupport.h"

#include "VondrelMac/Environment/FileRevealer.h"
#include "VondrelMac/Environment/SavePanel.h"

namespace vondrel {

class HeaderTestSupport::Revealer : public FileRevealer {
public:
    void reveal(const std::filesystem::path& file) override { revealed << QString::fromStdString(file.string()); }
    QStringList revealed;
};

class HeaderTestSupport::Chooser : public SavePanel {
public:
    std::optional<std::filesystem::path> choose(const Request& request) override
    {
        requests << QString::fromStdString(request.title);
        names << QString::fromStdString(request.proposedName);
        if (folder.empty())
            return std::nullopt;
        return folder / request.proposedName;
    }
    QStringList requests;
    QStringList names;
    std::filesystem::path folder;
};

HeaderTestSupport::HeaderTestSupport()
    : revealer_(std::make_shared<Revealer>())
    , chooser_(std::make_shared<Chooser>())
{
}

HeaderTestSupport::~HeaderTestSupport() = default;

std::shared_ptr<FileRevealer> HeaderTestSupport::fileRevealer() const { return revealer_; }
std::shared_ptr<SavePanel> HeaderTestSupport::savePanel() const { return chooser_; }

void HeaderTestSupport::answerSavesIn(const QString& folder)
{
    chooser_->folder = folder.toStdString();
}

void HeaderTestSupport::reset()
{
    chooser_->folder.clear();
    revealer_->revealed.clear();
    chooser_->requests.clear();
    chooser_->names.clear();
}

QStringList HeaderTestSupport::revealedFiles() const { return revealer_->revealed; }
QStringList HeaderTestSupport::saveRequests() const { return chooser_->requests; }
QStringList HeaderTestSupport::proposedNames() const { return chooser_->names; }

} // namespace vondrel
