#pragma once

#include "VondrelCore/Calls/CallObservationSource.h"

#include <QObject>

#include <memory>
#include <optional>

namespace vondrel {

// Publishes the latest call its source reported. Deliveries from any thread
// are applied on the GUI thread in order, each one announced (also a repeat).
// Starts the source at once and never stops it.
class CallObserver : public QObject {
    Q_OBJECT

public:
    // Over a source that reports nothing.
    explicit CallObserver(QObject* parent = nullptr);
    explicit CallObserver(std::shared_ptr<CallObservationSource> source, QObject* parent = nullptr);

    const std::optional<CallObservation>& activeCall() const { return activeCall_; }
    CallObservationSource& source() { return *source_; }

signals:
    void activeCallChanged();

private:
    std::optional<CallObservation> activeCall_;
    std::shared_ptr<CallObservationSource> source_;
};

} // namespace vondrel
