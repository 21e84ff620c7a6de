#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace vondrel {

class ProcessingArea;

// The batch panel's tests: puts the program's folder-import queue in the
// states a run leaves it in, and writes down what the area reports after.
class BatchTestSupport : public QObject {
    Q_OBJECT
public:
    explicit BatchTestSupport(ProcessingArea& area, QObject* parent = nullptr);

    // Items as {id, fileName, status, errorMessage}; the queue shows them at
    // once, processing is off and the written-down reports start afresh.
    Q_INVOKABLE void setQueue(const QVariantList& items);
    // What the area reported since, in order: "shown" or "hidden" for the
    // panel's flag, "queue <count>" for a changed queue.
    Q_INVOKABLE QStringList reports() const { return reports_; }

private:
    ProcessingArea& area_;
    QStringList reports_;
};

} // namespace vondrel
