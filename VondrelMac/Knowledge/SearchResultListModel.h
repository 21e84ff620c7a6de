#pragma once

#include "VondrelCore/Panes/IdentifiedRowsModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

class LibraryArea;

// The search across the library as a list model for the search overlay: the
// hits of LibraryArea::search for `query`, in its order, recomputed when the
// query changes and when the recordings, transcripts or notes change, and on
// nothing else. Rows are keyed by recording and match type, so a search that
// finds the same hits again keeps every row (and a hit whose snippet moved
// announces its own row alone), although each search makes fresh result ids.
// Roles: id (the row's key), recordingID, recordingTitle, matchType ("Title",
// "Transcript", "Notes"), snippet, hasRuleBelow (every hit but the last).
// (The base is named in full so that QML's type tools find it.)
class SearchResultListModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The search belongs to AppState.knowledge")
    // The field's text as typed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The field is empty: the overlay shows its hint rather than hits.
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY queryChanged)
    // Something is typed (spaces too) and nothing was found.
    Q_PROPERTY(bool showsNoResults READ showsNoResults NOTIFY showsNoResultsChanged)

public:
    enum Role {
        IdRole = ItemRole + 1,
        RecordingIDRole,
        RecordingTitleRole,
        MatchTypeRole,
        SnippetRole,
        HasRuleBelowRole,
    };

    explicit SearchResultListModel(LibraryArea& library, QObject* parent = nullptr);

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    bool showsHint() const { return query_.isEmpty(); }
    bool showsNoResults() const { return !query_.isEmpty() && count() == 0; }

    // Opening the hit in `row`: openRecording (the window shows its page),
    // then the recording becomes the active one, then closeRequested (the
    // window closes the overlay and empties its field); the query empties.
    // A row outside the list does nothing.
    Q_INVOKABLE void choose(int row);

    // How many times the hits were searched for.
    int searches() const { return searches_; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void queryChanged();
    void showsNoResultsChanged();
    void openRecording(const QString& recordingID);
    void closeRequested();

private:
    void search();

    LibraryArea& library_;
    QString query_;
    bool showedNoResults_ = false;
    int searches_ = 0;
};

} // namespace vondrel
