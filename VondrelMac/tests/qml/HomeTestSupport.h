#pragma once

#include "VondrelMac/Environment/OpenPanel.h"
#include "VondrelMac/Library/LibraryFile.h"

#include "Platform/Testing/Gate.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace vondrel {

class AppState;

// What the home screen's tests set that QML cannot: the calendar card's
// phase, a brief being made, a library load held on its worker thread, and
// the open chooser, which answers as if cancelled unless told otherwise.
class HomeTestSupport : public QObject {
    Q_OBJECT
public:
    HomeTestSupport();
    // Lets a held load go, so that the program can end.
    ~HomeTestSupport() override;

    // The library's file reader, which waits while a load is held.
    LibraryFile::Reader libraryFileRead() const;
    std::shared_ptr<OpenPanel> openPanel() const;
    void attach(AppState& state) { state_ = &state; }

    // "ask", "pick" or "" for no card.
    Q_INVOKABLE void setCalendarBannerPhase(const QString& phase);
    Q_INVOKABLE void setGeneratingBrief(bool generating);
    // Saves the library, then reads its file again on a worker thread that
    // waits until releaseLibraryLoad().
    Q_INVOKABLE void startHeldLibraryLoad();
    Q_INVOKABLE void releaseLibraryLoad();
    // What the import chooser was asked, in order: title and message on
    // one line each.
    Q_INVOKABLE QStringList openRequests() const;
    // The next chooser answers with these files, then with a cancel again.
    Q_INVOKABLE void answerNextOpen(const QStringList& files);
    // The last request let the user pick several files.
    Q_INVOKABLE bool lastOpenTookSeveralFiles() const;
    // Undoes all of the above.
    Q_INVOKABLE void reset();

private:
    class Chooser;

    AppState* state_ = nullptr;
    std::shared_ptr<platform::testsupport::Gate> gate_;
    std::shared_ptr<Chooser> chooser_;
};

} // namespace vondrel
