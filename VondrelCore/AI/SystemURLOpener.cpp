#include "VondrelCore/AI/SystemURLOpener.h"

#include "VondrelCore/Threading/MainThreadCall.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <stdexcept>

namespace vondrel {

bool SystemURLOpener::open(const std::string& url)
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        throw std::runtime_error("No desktop session is available to open the link.");
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    return callOnMainThread(application, [target] { return QDesktopServices::openUrl(target); });
}

} // namespace vondrel
