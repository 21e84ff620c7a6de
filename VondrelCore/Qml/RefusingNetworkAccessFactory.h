#pragma once

#include <QtQml/QQmlNetworkAccessManagerFactory>

class QQmlEngine;

namespace vondrel {

// The network access of the program's QML engines: every request is
// refused before anything is sent. All of the program's traffic goes
// through its own HTTP client, where it is logged and offline mode holds;
// QML only reads the program's own files (qrc: and file: need no network
// access), so an image, font or component URL in outside text can never
// reach a server past that client.
class RefusingNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;

    // Gives `engine` the factory (one for the process, which outlives the engines).
    static void installOn(QQmlEngine& engine);
};

} // namespace vondrel
