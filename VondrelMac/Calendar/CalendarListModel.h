#pragma once

#include "VondrelCore/Calendar/CalendarInfo.h"
#include "VondrelCore/Panes/IdentifiedRowsModel.h"

#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondrel {

// The user's calendars as a list model, one row per calendar in the
// calendar list's order, each with whether its events are listed. An update
// changes only what changed: rows are inserted, removed and moved by
// calendar id, and a calendar changed in place announces its own row and
// the roles that changed (a new enabled set: the enabled role alone).
// (The base is named in full so that QML's type tools find it.)
class CalendarListModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The calendar list belongs to the calendar")

public:
    enum Role {
        IdRole = ItemRole + 1,
        TitleRole,
        // A QColor.
        ColorRole,
        EnabledRole,
    };

    using IdentifiedRowsModel::IdentifiedRowsModel;

    // No set enables every calendar.
    void setCalendars(const std::vector<CalendarInfo>& calendars);
    void setEnabledIDs(const std::optional<std::set<std::string>>& ids);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> changedRoles(const QVariant& before, const QVariant& after) const override;

private:
    void showCalendars();

    std::vector<CalendarInfo> calendars_;
    std::optional<std::set<std::string>> enabledIDs_;
};

} // namespace vondrel
