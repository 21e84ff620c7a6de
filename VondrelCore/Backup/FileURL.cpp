#include "VondrelCore/Backup/FileURL.h"

#include <QString>
#include <QUrl>

namespace vondrel {

std::string fileURLString(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
}

std::optional<std::filesystem::path> pathFromFileURLString(std::string_view text)
{
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return std::filesystem::path(url.toLocalFile().toStdString());
}

} // namespace vondrel
