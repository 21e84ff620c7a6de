#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace vondrel {

class AppState;

// Puts what the live recording view shows beside the recording itself into
// the program's state: live turns of given speakers, insights and the
// insight request's flag.
class LiveViewTestSupport : public QObject {
    Q_OBJECT
public:
    explicit LiveViewTestSupport(AppState& state, QObject* parent = nullptr);

    // Appends a live turn of `speaker` saying `text`; returns its id.
    Q_INVOKABLE QString addTurn(const QString& recordingID, qint64 speaker, const QString& text);
    // One insight per {icon, category, text}, in order.
    Q_INVOKABLE void setSuggestions(const QVariantList& suggestions);
    Q_INVOKABLE void setGeneratingSuggestions(bool value);
    // No insights and no request.
    Q_INVOKABLE void reset();

private:
    AppState& state_;
};

} // namespace vondrel
