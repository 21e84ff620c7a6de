#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace vondrel {

class AppState;

// The notes tests read and set what QML cannot reach: a recording's stored
// notes, the lines of its summary the user changed, whether its transcript
// has speech, and the e-mail drafting flag. `revision` moves with every
// change of the library's notes or transcripts, so that a binding in a test
// reads them again as the meeting page's model does.
class NotesTestSupport : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    explicit NotesTestSupport(AppState& state, QObject* parent = nullptr);

    int revision() const { return revision_; }

    // The stored notes' fields; undefined when the recording has no notes
    // entry or the field is absent.
    Q_INVOKABLE QVariant typed(const QString& id) const;
    Q_INVOKABLE QVariant enhanced(const QString& id) const;
    Q_INVOKABLE QVariant enhancedOriginal(const QString& id) const;
    // An empty summary or original is stored as absent.
    Q_INVOKABLE void setNotes(const QString& id, const QString& typed, const QString& enhanced, const QString& original);
    // The summary lines that differ from the generated text; empty when
    // nothing was generated.
    Q_INVOKABLE QVariantList editedLines(const QString& id) const;
    Q_INVOKABLE bool hasSpeech(const QString& id) const;
    // A follow-up e-mail is being drafted for the recording; "" for none.
    Q_INVOKABLE void setDraftingEmail(const QString& id);
    Q_INVOKABLE void reset();

signals:
    void revisionChanged();

private:
    AppState& state_;
    int revision_ = 0;
};

} // namespace vondrel
