#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace vondrel {

class AppState;
class LocalInferenceServer;
class HeldTitleModel;

// What the library card tests set that QML cannot: a recording's source,
// the processing marks, and a local text model whose title suggestions wait
// until the test lets them answer. Also reads titles back from the library
// file, as a restart would load them.
class RecordingCardTestSupport : public QObject {
    Q_OBJECT
public:
    explicit RecordingCardTestSupport(QObject* parent = nullptr);
    ~RecordingCardTestSupport() override;

    // The program's local model server: made before the program, which takes it.
    std::shared_ptr<LocalInferenceServer> localServer() const;
    void attach(AppState& state) { state_ = &state; }

    // One of RecordingSource's raw values.
    Q_INVOKABLE void setSource(const QString& id, const QString& source);
    Q_INVOKABLE void setRenaming(const QString& id);
    // Notes are being made for the recording; "" for none.
    Q_INVOKABLE void setSummarizing(const QString& id);

    // The summary model becomes the local one, running, answering every
    // title request with `title` once released.
    Q_INVOKABLE void useHeldTitleModel(const QString& title);
    // Asks for a title as the processing does when a recording is done.
    Q_INVOKABLE void suggestTitle(const QString& id);
    Q_INVOKABLE void releaseTitle();
    Q_INVOKABLE int titleRequests() const;
    // Waits until the library's background work (suggestions, saves) is done.
    Q_INVOKABLE bool finishBackgroundWork();

    // Writes the library file and waits for it.
    Q_INVOKABLE void saveLibrary();
    // The recording's title in the library file once every save is written;
    // empty when the file does not list it.
    Q_INVOKABLE QString titleInLibraryFile(const QString& id) const;

    // Lets every held answer go, stops the model and clears the marks.
    Q_INVOKABLE void reset();

private:
    std::shared_ptr<HeldTitleModel> model_;
    AppState* state_ = nullptr;
    QString previousModel_;
};

} // namespace vondrel
