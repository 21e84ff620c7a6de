#pragma once

#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Panes/IdentifiedRowsModel.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// The upcoming events as a list model, one row per event in the calendar's
// order (by start), with a role per field the screens show. An update
// changes only what changed: rows are inserted, removed and moved by event
// id, and an event changed in place announces its own row alone. Dates are
// local date-times; an absent join link is empty text.
// (The base is named in full so that QML's type tools find it.)
class CalendarEventListModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The upcoming events belong to the calendar")

public:
    enum Role {
        IdRole = ItemRole + 1,
        TitleRole,
        StartDateRole,
        EndDateRole,
        IsAllDayRole,
        AttendeeNamesRole,
        AttendeeEmailsRole,
        MeetingURLRole,
        HasMeetingLinkRole,
    };

    using IdentifiedRowsModel::IdentifiedRowsModel;

    void setEvents(const std::vector<CalendarEvent>& events);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vondrel
