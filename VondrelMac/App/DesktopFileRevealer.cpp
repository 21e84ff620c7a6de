/*
 * Sends the file's URL to the file manager on the session bus, and opens the parent folder
 * instead, at once when there is no bus or later when the reply is an error; reveal() returns
 * before the outcome is known.
 */
#include "VondrelMac/App/DesktopFileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QString>
#include <QStringList>

namespace vondrel {

namespace {
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
} // namespace

DesktopFileRevealer::DesktopFileRevealer(FolderOpener openFolder)
    : openFolder_(std::move(openFolder))
{
    if (!openFolder_)
        openFolder_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

void DesktopFileRevealer::reveal(const std::filesystem::path& file)
{
    const QString path = QString::fromStdString(file.string());
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string()));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder_(folder);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath, kFileManagerService, QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that starts on demand may take a while,
    // and the window must not wait for it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    // The opener and the folder are copied in place of capturing this, so the reply may arrive
    // after the revealer is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [openFolder = openFolder_, folder](QDBusPendingCallWatcher* call) {
        if (call->isError())
            openFolder(folder);
        call->deleteLater();
    });
}

} // namespace vondrel
