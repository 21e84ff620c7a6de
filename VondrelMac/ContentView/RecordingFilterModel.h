#pragma once

#include "VondrelMac/ContentView/SidebarFilter.h"

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

class LibraryArea;

// The library's recordings that the sidebar's filter admits, in library
// order, over the library area's recordings model. The filter is applied
// again when the filter, the recordings, the folder assignments, the
// transcripts or the speaker names change, and on nothing else: while a
// recording runs other parts of the state change many times a second.
// QML makes one per list and gives it the library and the window's filter.
// Each row also has the role "daySection": the day's text (dayText) on the
// first admitted row of each local day, empty on the rows that follow it.
class RecordingFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("VondrelMac/Library/LibraryArea.h")
    Q_PROPERTY(vondrel::LibraryArea* library READ library WRITE setLibrary NOTIFY libraryChanged)
    // One of MainWindowRules.sidebarFilters; an unknown name is refused.
    Q_PROPERTY(QString filterName READ filterName WRITE setFilterName NOTIFY filterChanged)
    Q_PROPERTY(QString filterValue READ filterValue WRITE setFilterValue NOTIFY filterChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit RecordingFilterModel(QObject* parent = nullptr);
    explicit RecordingFilterModel(LibraryArea& library, QObject* parent = nullptr);

    LibraryArea* library() const { return library_; }
    void setLibrary(LibraryArea* library);

    SidebarFilter filter() const { return filter_; }
    const QString& filterValue() const { return value_; }
    QString filterName() const;
    void setFilterName(const QString& rawFilter);
    void setFilterValue(const QString& value);
    // `value`: the folder's id or the person's name (see admits()).
    void setFilter(SidebarFilter filter, const QString& value = {});
    // The filter by its raw value; an unknown one changes nothing.
    Q_INVOKABLE bool setFilter(const QString& rawFilter, const QString& value);

    int count() const { return rowCount(); }
    // The id of the recording in `row`; empty outside the rows.
    Q_INVOKABLE QString recordingID(int row) const;

    // The role after the source's own.
    static constexpr int DaySectionRole = Qt::UserRole + 100;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // How many times the filter was applied to the whole list.
    int recomputations() const { return recomputations_; }

signals:
    void libraryChanged();
    void filterChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void recompute();
    void announceCount();
    // A row's section follows the row before it: any change of the rows
    // may change any row's.
    void announceSections();

    QPointer<LibraryArea> library_;
    QMetaObject::Connection libraryConnections_[4];
    SidebarFilter filter_ = SidebarFilter::all;
    QString value_;
    std::string valueText_;
    int recomputations_ = 0;
    int lastCount_ = 0;
    bool sectionsPending_ = false;
};

} // namespace vondrel
