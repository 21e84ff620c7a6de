#pragma once

#include "VondrelMac/ContentView/SidebarFilter.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>

namespace vondrel {

class LibraryArea;

// The library's recordings that the sidebar's filter admits, in library
// order, over the library area's recordings model. The filter is applied
// again when the filter, the recordings, the folder assignments, the
// transcripts or the speaker names change, and on nothing else: while a
// recording runs other parts of the state change many times a second.
class RecordingFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit RecordingFilterModel(LibraryArea& library, QObject* parent = nullptr);

    SidebarFilter filter() const { return filter_; }
    const QString& filterValue() const { return value_; }
    // `value`: the folder's id or the person's name (see admits()).
    void setFilter(SidebarFilter filter, const QString& value = {});
    // The filter by its raw value; an unknown one changes nothing.
    Q_INVOKABLE bool setFilter(const QString& rawFilter, const QString& value);

    int count() const { return rowCount(); }
    // The id of the recording in `row`; empty outside the rows.
    Q_INVOKABLE QString recordingID(int row) const;
    // How many times the filter was applied to the whole list.
    int recomputations() const { return recomputations_; }

signals:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void recompute();
    void announceCount();

    QPointer<LibraryArea> library_;
    SidebarFilter filter_ = SidebarFilter::all;
    QString value_;
    std::string valueText_;
    int recomputations_ = 0;
    int lastCount_ = 0;
};

} // namespace vondrel
