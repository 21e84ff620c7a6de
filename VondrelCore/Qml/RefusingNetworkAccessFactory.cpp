/*
 * Answers every request made through its access manager with a reply that has already failed. The
 * engine gets the manager from the installed factory, and the manager's `createRequest` builds the
 * refused reply without touching the request's body or calling the base class, which would send
 * it.
 */
#include "VondrelCore/Qml/RefusingNetworkAccessFactory.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>

namespace vondrel {

namespace {

// A reply that has failed already: it reports the refusal from the event
// loop, as a real reply reports its end.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(const QNetworkRequest& request, QNetworkAccessManager::Operation operation, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setError(QNetworkReply::ContentAccessDenied, QStringLiteral("Vondrel's screens load nothing from the network."));
        setFinished(true);
        // Queued because the caller can connect to the reply only after `createRequest` returns;
        // signals emitted here would be missed. With `this` as context, the call is dropped if the
        // reply is deleted first.
        QMetaObject::invokeMethod(this, [this] {
            emit errorOccurred(error());
            emit finished();
        }, Qt::QueuedConnection);
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    // No body exists, so a read reports -1 rather than 0 bytes.
    qint64 readData(char*, qint64) override { return -1; }
};

class RefusingNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice*) override
    {
        return new RefusedReply(request, operation, this);
    }
};

} // namespace

QNetworkAccessManager* RefusingNetworkAccessFactory::create(QObject* parent)
{
    return new RefusingNetworkAccessManager(parent);
}

void RefusingNetworkAccessFactory::installOn(QQmlEngine& engine)
{
    // Static because the engine keeps the pointer without owning the factory.
    static RefusingNetworkAccessFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}

} // namespace vondrel
