/*
 * Filters the library's recordings by the sidebar's filter and adds a day heading worked out from
 * neighbouring admitted rows. A new library, a new filter or a change signalled by the library
 * ends in recompute(), which has filterAcceptsRow judge the rows again. That method reads the
 * members directly, so the setters store the new state before they recompute. Row changes then
 * lead to announceCount, which signals only a different count, and to announceSections, which
 * waits for the event loop.
 */
#include "VondrelMac/ContentView/RecordingFilterModel.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/ContentView/RecordingFilter.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Library/RecordingListModel.h"

#include <algorithm>

namespace vondrel {

RecordingFilterModel::RecordingFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // Rows stay in the library's order.
    setDynamicSortFilter(false);
    for (auto rowsMoved : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, rowsMoved, this, &RecordingFilterModel::announceCount);
    connect(this, &QAbstractItemModel::modelReset, this, &RecordingFilterModel::announceCount);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RecordingFilterModel::announceCount);
    for (auto rowsMoved : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, rowsMoved, this, &RecordingFilterModel::announceSections);
    connect(this, &QAbstractItemModel::rowsMoved, this, &RecordingFilterModel::announceSections);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RecordingFilterModel::announceSections);
    // An empty role list means that any role may have changed, so it counts as a change of day.
    // The signal that announceSections emits names only DaySectionRole, so it does not set off
    // another round here.
    connect(this, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
            if (roles.isEmpty() || roles.contains(RecordingListModel::DayRole) || roles.contains(RecordingListModel::DayTextRole))
                announceSections();
        });
}

RecordingFilterModel::RecordingFilterModel(LibraryArea& library, QObject* parent)
    : RecordingFilterModel(parent)
{
    setLibrary(&library);
}

void RecordingFilterModel::setLibrary(LibraryArea* library)
{
    if (library == library_)
        return;
    // Cut first, so that the previous library's changes no longer recompute this list. Before the
    // first library these are default-constructed connections, and disconnecting one does nothing.
    for (auto& connection : libraryConnections_)
        disconnect(connection);
    // Stored before setSourceModel, whose reset signal makes announceCount ask for rows and so
    // runs filterAcceptsRow against library_.
    library_ = library;
    if (library) {
        int next = 0;
        // Four signals fill the four slots of libraryConnections_; a further signal needs a larger
        // array.
        for (auto changed : {&LibraryArea::allRecordingsChanged, &LibraryArea::folderAssignmentsChanged,
                 &LibraryArea::transcriptByRecordingChanged, &LibraryArea::speakerNamesByRecordingChanged})
            libraryConnections_[next++] = connect(library, changed, this, &RecordingFilterModel::recompute);
    }
    setSourceModel(library ? library->recordingList() : nullptr);
    emit libraryChanged();
    recompute();
}

QString RecordingFilterModel::filterName() const
{
    return QString::fromStdString(std::string(rawValue(filter_)));
}

void RecordingFilterModel::setFilterName(const QString& rawFilter)
{
    setFilter(rawFilter, value_);
}

void RecordingFilterModel::setFilterValue(const QString& value)
{
    setFilter(filter_, value);
}

void RecordingFilterModel::setFilter(SidebarFilter filter, const QString& value)
{
    if (filter == filter_ && value == value_)
        return;
    // Kind and value change together, with one signal and one recompute. Setting filterName and
    // filterValue one after the other passes through a mix: going from a folder to a person, the
    // folder's id is for a moment looked up as a person's name.
    filter_ = filter;
    value_ = value;
    // Converted once here, so that filterAcceptsRow need not convert the value for each row.
    valueText_ = value.toStdString();
    emit filterChanged();
    recompute();
}

bool RecordingFilterModel::setFilter(const QString& rawFilter, const QString& value)
{
    const auto filter = fromRawValue<SidebarFilter>(rawFilter.toStdString());
    if (!filter)
        return false;
    setFilter(*filter, value);
    return true;
}

QString RecordingFilterModel::recordingID(int row) const
{
    return data(index(row, 0), RecordingListModel::IdRole).toString();
}

QVariant RecordingFilterModel::data(const QModelIndex& index, int role) const
{
    if (role != DaySectionRole)
        return QSortFilterProxyModel::data(index, role);
    if (!index.isValid())
        return {};
    const int row = index.row();
    // Compares this model's rows, not the source's, so a day whose first recording is filtered out
    // still has its heading on the first admitted one. Admitted rows of days A, A, B give A's
    // text, an empty string, B's text.
    const bool startsDay = row == 0
        || this->index(row - 1, 0).data(RecordingListModel::DayRole) != index.data(RecordingListModel::DayRole);
    return startsDay ? index.data(RecordingListModel::DayTextRole).toString() : QString();
}

QHash<int, QByteArray> RecordingFilterModel::roleNames() const
{
    auto names = QSortFilterProxyModel::roleNames();
    names.insert(DaySectionRole, "daySection");
    return names;
}

void RecordingFilterModel::announceSections()
{
    // Told once the views have taken the change of rows in: told while
    // they take it in, a view still holding a removed row would miss the
    // row that moved up into its place. A burst of changes is told once.
    if (sectionsPending_)
        return;
    sectionsPending_ = true;
    // The flag is cleared before the signal, so a change made in response to it schedules a new
    // round. The row count is read when the call runs, not when it was queued, so rows removed
    // meanwhile are not named.
    QMetaObject::invokeMethod(this, [this] {
        sectionsPending_ = false;
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {DaySectionRole});
    }, Qt::QueuedConnection);
}

bool RecordingFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!library_)
        return false;
    const auto id = platform::Uuid::fromString(
        sourceModel()->index(sourceRow, 0, sourceParent).data(RecordingListModel::IdRole).toString().toStdString());
    if (!id)
        return false;
    // The source follows the library row by row; search only if they differ.
    const auto& recordings = library_->allRecordings();
    if (sourceRow >= 0 && std::size_t(sourceRow) < recordings.size() && recordings[std::size_t(sourceRow)].id == *id)
        return admits(recordings[std::size_t(sourceRow)], filter_, valueText_, *library_);
    // The two can be out of step while a change is under way, so the id decides and not the row
    // number; a recording the library no longer holds is not admitted.
    const auto recording = std::ranges::find(recordings, *id, &RecordingDisplay::id);
    return recording != recordings.end() && admits(*recording, filter_, valueText_, *library_);
}

void RecordingFilterModel::recompute()
{
    ++recomputations_;
    // This signals only rows already mapped. If no one has asked for rows yet, no row signal
    // comes, and announceCount below does the counting itself.
    invalidateFilter();
    announceCount();
}

void RecordingFilterModel::announceCount()
{
    if (rowCount() == lastCount_)
        return;
    // Stored before the signal, so a slot that changes the rows again is compared with the count
    // just announced.
    lastCount_ = rowCount();
    emit countChanged();
}

} // namespace vondrel
