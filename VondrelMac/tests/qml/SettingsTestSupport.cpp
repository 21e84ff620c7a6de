/*
 * Sets the speaker model flags in the processing area and makes paths and files for the settings
 * window to choose. Scratch paths lie in a temporary folder that QTemporaryDir deletes along with
 * this object, so they must not be used after it is gone.
 */
#include "VondrelMac/tests/qml/SettingsTestSupport.h"

#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/State/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vondrel {

SettingsTestSupport::SettingsTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

void SettingsTestSupport::setDiarizer(bool ready, bool failed, bool heard)
{
    state_.processing().setZerrantDiarizerReady(ready);
    state_.processing().setZerrantDiarizerFailed(failed);
    state_.processing().setSpeakerModelsHeard(heard);
}

void SettingsTestSupport::failSpeakerModels(const QString& reason)
{
    // An empty reason becomes nullopt, so noteSpeakerModels() is told of no failure.
    state_.processing().noteSpeakerModels(reason.isEmpty() ? std::nullopt : std::optional(reason.toStdString()));
}

QString SettingsTestSupport::scratchPath(const QString& name) const { return folder_.filePath(name); }

QString SettingsTestSupport::makeFile(const QString& name) const
{
    const QString path = folder_.filePath(name);
    // A name such as a/b.txt needs folder a first, as opening a file does not make its parent.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("not a folder");
    return path;
}

bool SettingsTestSupport::isFolder(const QString& path) const { return QFileInfo(path).isDir(); }

} // namespace vondrel
