/*
 * Subscribes to signals known only at run time by giving each one an invented slot number, then
 * turns that number back into the signal when the call arrives. The constructor fills signals_,
 * and qt_metacall uses the position in it as the key.
 */
#include "SignalRecorder.h"

#include <QMetaProperty>
#include <QSet>
#include <QStringList>
#include <QVariant>

SignalRecorder::SignalRecorder(QObject* watched, Report report)
    : QObject(watched)
    , report_(std::move(report))
{
    const QMetaObject* meta = watched->metaObject();
    QSet<int> notifiers;
    // A property without a notifier adds -1, which no method index matches.
    for (int i = 0; i < meta->propertyCount(); ++i)
        notifiers.insert(meta->property(i).notifySignalIndex());
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal || notifiers.contains(i))
            continue;
        // The slot number is QObject's method count plus the position this signal is about to
        // take, so the connection and the push_back must stay in step.
        const int slot = QObject::staticMetaObject.methodCount() + int(signals_.size());
        QMetaObject::connect(watched, i, this, slot, Qt::DirectConnection);
        signals_.push_back(method);
    }
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void** args)
{
    // QObject handles its own methods and subtracts their count, so what is left is the position
    // in signals_.
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < int(signals_.size())) {
        const QMetaMethod& method = signals_[size_t(id)];
        QStringList values;
        // args[0] is the place for a return value, so parameter p sits at p + 1.
        for (int p = 0; p < method.parameterCount(); ++p)
            values << QVariant(method.parameterMetaType(p), args[p + 1]).toString();
        report_(QString::fromLatin1(method.name()) + u'(' + values.join(u", ") + u')');
    }
    return -1;
}
