#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The rules of the network activity screen that do not depend on how it is
// drawn.
class NetworkActivityRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString headerSubtitle(bool isOfflineMode, int todayRequestCount, bool isAvailable = true);
    // "tertiary" for 0, "mint" up to 299, "accent" from 300; "accent" for a
    // request that failed before any answer.
    Q_INVOKABLE static QString statusColorRole(int status, const QString& failure = {});
    // The code; without one an em dash, or "Failed" for a request that failed
    // (its reason is the detail's "Failure" line).
    Q_INVOKABLE static QString statusText(int status, const QString& failure = {});
    // The first 16 characters and an ellipsis, whatever the length.
    Q_INVOKABLE static QString shortHash(const QString& hash);
    // What the chain hash covers, shown beside it in a record's detail.
    Q_INVOKABLE static QString chainHashHelp();
    Q_INVOKABLE static QString titleIcon(bool isOfflineMode, bool hasAnomalies);
};

} // namespace vondrel
