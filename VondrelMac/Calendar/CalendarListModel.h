#pragma once

#include "VondrelCore/Calendar/CalendarInfo.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondrel {

// The user's calendars as a list model, one row per calendar in the
// calendar list's order, each with whether its events are listed.
class CalendarListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The calendar list belongs to the calendar")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        // A QColor.
        ColorRole,
        EnabledRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // A new list rebuilds the rows; a new enabled set only changes the
    // enabled role. No set enables every calendar.
    void setCalendars(const std::vector<CalendarInfo>& calendars);
    void setEnabledIDs(const std::optional<std::set<std::string>>& ids);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<CalendarInfo> calendars_;
    std::optional<std::set<std::string>> enabledIDs_;
};

} // namespace vondrel
