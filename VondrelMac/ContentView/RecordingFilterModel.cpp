#include "VondrelMac/ContentView/RecordingFilterModel.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/ContentView/RecordingFilter.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Library/RecordingListModel.h"

#include <algorithm>

namespace vondrel {

RecordingFilterModel::RecordingFilterModel(LibraryArea& library, QObject* parent)
    : QSortFilterProxyModel(parent)
    , library_(&library)
{
    // Rows stay in the library's order.
    setDynamicSortFilter(false);
    setSourceModel(library.recordingList());
    for (auto changed : {&LibraryArea::allRecordingsChanged, &LibraryArea::folderAssignmentsChanged,
             &LibraryArea::transcriptByRecordingChanged, &LibraryArea::speakerNamesByRecordingChanged})
        connect(&library, changed, this, &RecordingFilterModel::recompute);
    for (auto rowsMoved : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, rowsMoved, this, &RecordingFilterModel::announceCount);
    connect(this, &QAbstractItemModel::modelReset, this, &RecordingFilterModel::announceCount);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RecordingFilterModel::announceCount);
    lastCount_ = rowCount();
}

void RecordingFilterModel::setFilter(SidebarFilter filter, const QString& value)
{
    if (filter == filter_ && value == value_)
        return;
    filter_ = filter;
    value_ = value;
    valueText_ = value.toStdString();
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

bool RecordingFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!library_)
        return false;
    const auto id = platform::Uuid::fromString(
        sourceModel()->index(sourceRow, 0, sourceParent).data(RecordingListModel::IdRole).toString().toStdString());
    if (!id)
        return false;
    const auto& recordings = library_->allRecordings();
    const auto recording = std::ranges::find(recordings, *id, &RecordingDisplay::id);
    return recording != recordings.end() && admits(*recording, filter_, valueText_, *library_);
}

void RecordingFilterModel::recompute()
{
    ++recomputations_;
    invalidateFilter();
    announceCount();
}

void RecordingFilterModel::announceCount()
{
    if (rowCount() == lastCount_)
        return;
    lastCount_ = rowCount();
    emit countChanged();
}

} // namespace vondrel
