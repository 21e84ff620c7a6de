#pragma once

#include "VondrelCore/Panes/IdentifiedRowsModel.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

class AppState;

// The command palette's rows for its query: the recordings whose title holds
// the query (the library's first five while it is empty), then the six
// actions whose label holds it, each section present only when it has rows.
// Matching is a substring test on lower-cased text after the query's outer
// spaces and tabs are trimmed. The rows follow the query, the library's
// recordings and whether a recording runs (the first action's label).
// Roles: id (the row's key), kind ("recording", "action"), section
// ("RECORDINGS", "ACTIONS"), recordingID (empty for actions), title, detail
// (a recording's time and duration), icon (a symbol name), source (a
// recording's raw source) and shortcut (an action's key text, as its menu
// command binds it). QML makes one per palette and gives it the state.
// (The base is named in full so that QML's type tools find it.)
class PaletteModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("VondrelMac/State/AppState.h")
    Q_PROPERTY(vondrel::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // The field's text as typed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int recordingCount READ recordingCount NOTIFY rowsChanged)
    Q_PROPERTY(int actionCount READ actionCount NOTIFY rowsChanged)
    // No recording and no action matches: the palette says "No results".
    Q_PROPERTY(bool showsNoResults READ showsNoResults NOTIFY rowsChanged)

public:
    enum Role {
        IdRole = ItemRole + 1,
        KindRole,
        SectionRole,
        RecordingIDRole,
        TitleRole,
        DetailRole,
        IconRole,
        SourceRole,
        ShortcutRole,
    };

    // How many recordings an empty query lists.
    static constexpr int recordingsForEmptyQuery = 5;

    explicit PaletteModel(QObject* parent = nullptr);
    explicit PaletteModel(AppState& state, QObject* parent = nullptr);

    AppState* state() const { return state_; }
    void setState(AppState* state);
    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    int recordingCount() const { return recordingCount_; }
    int actionCount() const { return count() - recordingCount_; }
    bool showsNoResults() const { return count() == 0; }

    // Choosing the row: a recording asks the window to open its page
    // (openRecording, then dismissRequested) and leaves the active recording
    // as it is; an action first asks the window to close the palette
    // (dismissRequested) and then runs: the recording toggle once the event
    // loop turns, "Search" through searchRequested, the others at once.
    // A row outside the list does nothing.
    Q_INVOKABLE void choose(int row);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void stateChanged();
    void queryChanged();
    void rowsChanged();
    void openRecording(const QString& recordingID);
    void dismissRequested();
    void searchRequested();

private:
    void recompute();
    void runAction(const QString& action);

    QPointer<AppState> state_;
    QMetaObject::Connection stateConnections_[3];
    QString query_;
    int recordingCount_ = 0;
};

} // namespace vondrel
