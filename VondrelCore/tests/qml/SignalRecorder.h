#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Hears every signal an object's own QML declares (property change signals
// left out) and reports each emission as "name(arg, ...)". It has no
// Q_OBJECT: the watched signals reach it as method numbers past QObject's.
class SignalRecorder final : public QObject {
public:
    using Report = std::function<void(const QString& call)>;

    SignalRecorder(QObject* watched, Report report);

    int qt_metacall(QMetaObject::Call call, int id, void** args) override;

private:
    std::vector<QMetaMethod> signals_;
    Report report_;
};
