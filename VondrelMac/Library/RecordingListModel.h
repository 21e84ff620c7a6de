#pragma once

#include "Platform/Values/Date.h"
#include "VondrelCore/Panes/IdentifiedRowsModel.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

struct RecordingDisplay;

// The library's recordings as a list model, one row per recording in the
// library's order, with a role per field. An update changes only what
// changed: rows are inserted, removed and moved by recording id, and a
// recording that changed in place announces its own row alone. Beside the
// fields, each row tells its day against the time it was given: "whenText"
// (what the card shows for its time), "dayText" and "day" (the local day's
// number, by which lists group their rows).
// (The base is named in full so that QML's type tools find it.)
class RecordingListModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The recordings list belongs to the application state")

public:
    enum Role {
        IdRole = ItemRole + 1,
        TitleRole,
        SourceRole,
        RelativeTimeRole,
        DurationLabelRole,
        PreviewRole,
        SpeakerInitialsRole,
        DateRole,
        WhenTextRole,
        DayTextRole,
        DayRole,
    };

    using IdentifiedRowsModel::IdentifiedRowsModel;

    void setRecordings(const std::vector<RecordingDisplay>& recordings, platform::Date now);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vondrel
