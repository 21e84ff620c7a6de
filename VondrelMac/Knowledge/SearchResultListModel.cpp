/*
 * Runs the library's search for the typed query and turns each hit into a row. A new query and the
 * library's change signals all lead to search(), which rebuilds the full list and leaves the row
 * changes to the base. Choosing a row ends by emptying the query, which searches once more.
 */
#include "VondrelMac/Knowledge/SearchResultListModel.h"

#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Records/SearchResult.h"

#include <QVariantMap>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& searchResultRoles()
{
    using M = SearchResultListModel;
    static const QHash<int, QByteArray> roles = {{M::IdRole, "id"}, {M::RecordingIDRole, "recordingID"},
        {M::RecordingTitleRole, "recordingTitle"}, {M::MatchTypeRole, "matchType"}, {M::SnippetRole, "snippet"},
        {M::HasRuleBelowRole, "hasRuleBelow"}};
    return roles;
}

} // namespace

SearchResultListModel::SearchResultListModel(LibraryArea& library, QObject* parent)
    : IdentifiedRowsModel(parent)
    , library_(library)
{
    for (const auto changed : {&LibraryArea::allRecordingsChanged, &LibraryArea::transcriptByRecordingChanged,
             &LibraryArea::notesByRecordingChanged})
        connect(&library_, changed, this, &SearchResultListModel::search);
}

void SearchResultListModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    // Set before the signal, so that handlers read the new text; the rows are still those of the
    // old one.
    query_ = query;
    emit queryChanged();
    search();
}

void SearchResultListModel::search()
{
    ++searches_;
    const auto results = library_.search(query_.toStdString());
    QVariantList items;
    items.reserve(static_cast<qsizetype>(results.size()));
    for (size_t i = 0; i < results.size(); ++i) {
        const SearchResult& hit = results[i];
        const QString recordingID = QString::fromStdString(hit.recordingID.toString());
        const QString matchType = qml::toQString(rawValue(hit.matchType));
        // A recording found by its title and in its notes gives two rows, so its id alone would be
        // a duplicate key. With three hits, hasRuleBelow is true for i = 0 and 1 and false for 2,
        // as 3 < 3 fails.
        items << QVariantMap{{"id", recordingID + u'/' + matchType}, {"recordingID", recordingID},
            {"recordingTitle", QString::fromStdString(hit.recordingTitle)}, {"matchType", matchType},
            {"snippet", QString::fromStdString(hit.snippet)}, {"hasRuleBelow", i + 1 < results.size()}};
    }
    setItems(items);
    // Checked after setItems, because count() must be that of the new rows. A second query without
    // hits finds the flag already true and announces nothing.
    if (showsNoResults() != showedNoResults_) {
        showedNoResults_ = showsNoResults();
        emit showsNoResultsChanged();
    }
}

void SearchResultListModel::choose(int row)
{
    if (row < 0 || row >= count())
        return;
    // Copied out first: a handler or the library's change can start a search, after which `row`
    // may be another hit.
    const QString recordingID = IdentifiedRowsModel::data(index(row), ItemRole).toMap().value("recordingID").toString();
    emit openRecording(recordingID);
    library_.setActiveRecordingIDText(recordingID);
    emit closeRequested();
    setQuery({});
}

QVariant SearchResultListModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, searchResultRoles());
}

QHash<int, QByteArray> SearchResultListModel::roleNames() const
{
    return roleNamesWith(searchResultRoles());
}

} // namespace vondrel
