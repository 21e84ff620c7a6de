#pragma once

#include "VondrelMac/LocalModels/LocalModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace vondrel {

class AppState;

// Puts into the program's state what the sidebar shows and QML cannot set:
// a library of three meetings with a folder and learned speakers, and models
// being downloaded; reads the folders back from the library file.
class SidebarTestSupport : public QObject {
    Q_OBJECT
public:
    explicit SidebarTestSupport(AppState& state, QObject* parent = nullptr);

    // "Weekly sync" (system audio, in the folder "Board", Ada Lovelace and
    // Speaker 2 speaking), "Voice note" (a memo, no transcript) and "Call
    // with Grace" (a phone call, Speaker 1); learned speakers Ada Lovelace
    // (3 recordings), Grace (2) and Lin (1). Returns the ids under meeting,
    // memo, call and folder.
    Q_INVOKABLE QVariantMap seedLibrary();
    // The model downloading at `progress`; a non-empty `name` enters the
    // model into the catalogue under that name.
    Q_INVOKABLE void setDownloading(const QString& modelID, const QString& name, double progress);
    // The model's download finished (it is downloaded).
    Q_INVOKABLE void finishDownload(const QString& modelID);
    // The folder names of the library file once every save is written.
    Q_INVOKABLE QStringList libraryFileFolderNames() const;
    // The seeded library and the downloads go; the catalogue is restored.
    Q_INVOKABLE void reset();

private:
    AppState& state_;
    std::vector<LocalModel> catalog_;
    QStringList downloads_;
};

} // namespace vondrel
