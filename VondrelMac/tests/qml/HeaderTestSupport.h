#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace vondrel {

class FileRevealer;
class SavePanel;

// The header bar's tests: stands in for the desktop's file manager and the
// exports' save chooser, writing down what they were asked (recordings come
// from RecordingsTestSupport). The chooser always answers as if cancelled.
class HeaderTestSupport : public QObject {
    Q_OBJECT
public:
    HeaderTestSupport();
    ~HeaderTestSupport() override;

    // Handed to the program's environment before it is made.
    std::shared_ptr<FileRevealer> fileRevealer() const;
    std::shared_ptr<SavePanel> savePanel() const;
    // From now on the chooser picks its proposed name in `folder`; "" cancels again.
    Q_INVOKABLE void answerSavesIn(const QString& folder);
    // Forgets what the file manager and the chooser were asked; the chooser cancels.
    Q_INVOKABLE void reset();

    // The files shown in the file manager, in order.
    Q_INVOKABLE QStringList revealedFiles() const;
    // The titles of the save chooser's questions, in order.
    Q_INVOKABLE QStringList saveRequests() const;
    // The file names the save chooser proposed, in order.
    Q_INVOKABLE QStringList proposedNames() const;

private:
    class Revealer;
    class Chooser;
    std::shared_ptr<Revealer> revealer_;
    std::shared_ptr<Chooser> chooser_;
};

} // namespace vondrel
