#pragma once

#include "VondrelCore/Calendar/CalendarEvent.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// The upcoming events as a list model, one row per event in the calendar's
// order (by start), with a role per field the screens show. Dates are local
// date-times; an absent join link is empty text.
class CalendarEventListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The upcoming events belong to the calendar")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        StartDateRole,
        EndDateRole,
        IsAllDayRole,
        AttendeeNamesRole,
        AttendeeEmailsRole,
        MeetingURLRole,
        HasMeetingLinkRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // The list is rebuilt when the events differ from those shown.
    void setEvents(const std::vector<CalendarEvent>& events);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<CalendarEvent> events_;
};

} // namespace vondrel
