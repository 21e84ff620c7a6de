/*
 * Checks the list model of the batch queue by handing it whole queues and looking at the rows, the
 * signals and the finished count that follow. A new queue is matched with the rows already there,
 * so a changed status is told as a data change on its row and an equal queue is not told at all.
 * Items may also come as variant maps, and these feed the same count.
 */
#include "VondrelMac/Import/BatchItem.h"
#include "VondrelMac/Processing/BatchQueueModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace vondrel;

namespace {

// Each call draws a new random id, so to stand for the same row an item must be kept and changed,
// not made again.
BatchItem item(const char* fileName, BatchItem::Status status = BatchItem::Status::pending)
{
    BatchItem result;
    result.id = platform::Uuid::random();
    result.fileName = fileName;
    result.status = status;
    return result;
}

// One role's value per row.
QStringList column(const BatchQueueModel& model, const char* role)
{
    QStringList out;
    // An unknown name gives -1 rather than the default 0, which is Qt's display role and could
    // return real text.
    const int key = model.roleNames().key(role, -1);
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), key).toString();
    return out;
}

class BatchQueueModelTest : public ::testing::Test {
protected:
    // Declared ahead of the tester that points to it, so the tester is destroyed first.
    BatchQueueModel model;
    // A broken model contract stops the test binary with the tester's message.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(BatchQueueModelTest, ARowPerQueuedFileWithItsFields)
{
    auto failed = item("broken.flac", BatchItem::Status::error);
    failed.errorMessage = "Copy failed";
    const std::vector<BatchItem> queue = {item("a.wav", BatchItem::Status::done), item("b.mp3", BatchItem::Status::summarizing), failed};
    model.setQueue(queue);

    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(column(model, "fileName"), (QStringList{"a.wav", "b.mp3", "broken.flac"}));
    EXPECT_EQ(column(model, "status"), (QStringList{"done", "summarizing", "error"}));
    EXPECT_EQ(column(model, "errorMessage"), (QStringList{"", "", "Copy failed"}));
    EXPECT_EQ(column(model, "id"), (QStringList{QString::fromStdString(queue[0].id.toString()),
        QString::fromStdString(queue[1].id.toString()), QString::fromStdString(queue[2].id.toString())}));
    // The failed item counts as finished beside the done one; the one being summarized does not.
    EXPECT_EQ(model.finishedCount(), 2);
}

TEST_F(BatchQueueModelTest, AStatusChangeUpdatesItsRowInPlaceAndTheFinishedCount)
{
    std::vector<BatchItem> queue = {item("a.wav", BatchItem::Status::transcribing), item("b.wav")};
    model.setQueue(queue);
    // The spies are made after the first queue is set, so its signals are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy finished(&model, &BatchQueueModel::finishedCountChanged);

    queue[0].status = BatchItem::Status::done;
    model.setQueue(queue);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    // The second argument is the last row of the changed range; with both at 0, the second file's
    // row is not announced.
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 0);
    EXPECT_EQ(reset.count() + removed.count(), 0) << "the row keeps its identity";
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(model.finishedCount(), 1);

    // The same queue again announces nothing.
    model.setQueue(queue);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(finished.count(), 1);

    queue[1].status = BatchItem::Status::error;
    queue[1].errorMessage = "Cancelled";
    model.setQueue(queue);
    EXPECT_EQ(model.finishedCount(), 2);
    EXPECT_EQ(column(model, "errorMessage"), (QStringList{"", "Cancelled"}));

    model.setQueue({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.finishedCount(), 0);
    // The count went from 0 to 1, from 1 to 2 and from 2 to 0, so clearing two finished items is
    // told once and not per item.
    EXPECT_EQ(finished.count(), 3);
}

TEST_F(BatchQueueModelTest, ItemsHandedInDirectlyCountAsWell)
{
    // What a QML stand-in for the queue does.
    model.setItems({QVariantMap{{"id", "1"}, {"fileName", "a.wav"}, {"status", "error"}, {"errorMessage", "Cancelled"}},
        QVariantMap{{"id", "2"}, {"fileName", "b.wav"}, {"status", "pending"}, {"errorMessage", ""}}});
    // The status is plain text here, and "error" counts as finished while "pending" does not.
    EXPECT_EQ(model.finishedCount(), 1);
    EXPECT_EQ(column(model, "status"), (QStringList{"error", "pending"}));
}
