/*
 * Fills the import queue directly, without running an import, and turns the area's change signals
 * into a list of short texts. The signals are connected once, on construction, so every later
 * report is appended in the order it came.
 */
#include "VondrelMac/tests/qml/BatchTestSupport.h"

#include "VondrelCore/Support/RawValues.h"
#include "VondrelMac/Import/BatchImport.h"
#include "VondrelMac/Processing/ProcessingArea.h"

#include <QVariantMap>

namespace vondrel {

BatchTestSupport::BatchTestSupport(ProcessingArea& area, QObject* parent)
    : QObject(parent)
    , area_(area)
{
    connect(&area_, &ProcessingArea::showBatchProgressChanged, this,
        [this] { reports_.append(area_.showBatchProgress() ? "shown" : "hidden"); });
    connect(&area_, &ProcessingArea::batchQueueChanged, this,
        [this] { reports_.append(QStringLiteral("queue %1").arg(area_.batchQueue().size())); });
}

void BatchTestSupport::setQueue(const QVariantList& items)
{
    BatchImport& importer = *area_.importer_;
    importer.clearQueue();
    for (const QVariant& value : items) {
        const QVariantMap item = value.toMap();
        BatchItem entry;
        // An ID or status that does not parse makes value() throw, so a typing mistake in a test
        // does not pass unseen.
        entry.id = platform::Uuid::fromString(item.value("id").toString().toStdString()).value();
        entry.fileName = item.value("fileName").toString().toStdString();
        entry.sourceURL = "/sources/" + entry.fileName;
        entry.status = platform::fromRawValue<BatchItem::Status>(item.value("status").toString().toStdString()).value();
        if (const QString message = item.value("errorMessage").toString(); !message.isEmpty())
            entry.errorMessage = message.toStdString();
        importer.queue_.push_back(entry);
    }
    // The entries were pushed straight into the queue, so the change has to be announced by hand.
    // The reports this causes are then cleared.
    importer.queueChanged_();
    reports_.clear();
}

} // namespace vondrel
