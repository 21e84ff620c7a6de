#include "VondrelCore/Calls/CallObserver.h"

#include "VondrelCore/Threading/MainThread.h"

#include <QPointer>

namespace vondrel {

CallObserver::CallObserver(QObject* parent)
    : CallObserver(std::make_shared<NoOpCallObservationSource>(), parent)
{
}

CallObserver::CallObserver(std::shared_ptr<CallObservationSource> source, QObject* parent)
    : QObject(parent)
    , source_(std::move(source))
{
    QPointer<CallObserver> self(this);
    source_->setObservationHandler([self](std::optional<CallObservation> observation) {
        runOnMainThread([self, observation = std::move(observation)] {
            if (!self)
                return;
            self->activeCall_ = observation;
            emit self->activeCallChanged();
        });
    });
    source_->start();
}

} // namespace vondrel
