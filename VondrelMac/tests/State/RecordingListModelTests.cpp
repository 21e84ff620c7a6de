#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Library/RecordingListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace vondrel;
using namespace vondrel::test;

namespace {

RecordingDisplay recording(const char* title, double date = 0)
{
    return {platform::Uuid::random(), title, RecordingSource::upload, "9:41 AM", "12:03", std::nullopt, {"AB"},
        platform::dateFromSecondsSinceReferenceDate(date)};
}

QStringList titles(const RecordingListModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), RecordingListModel::TitleRole).toString();
    return out;
}

class RecordingListModelTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        state = makeState();
        model = state->library().recordingList();
        // A broken model contract stops the test binary with the tester's message.
        tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    std::unique_ptr<AppState> state;
    RecordingListModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(RecordingListModelTest, FollowsTheLibrarysRecordingsWithARolePerField)
{
    auto first = recording("Standup", 100);
    first.preview = "We shipped";
    first.speakerInitials = {"AB", "CD"};
    first.source = RecordingSource::iosMic;
    auto second = recording("Retro");
    auto third = recording("Planning");

    // Every kind of change the library makes, checked by the tester as it goes.
    state->library().setAllRecordings({first, second});
    state->library().setAllRecordings({third, first, second});
    state->library().setAllRecordings({first, third});
    state->library().setAllRecordings({second, first});
    EXPECT_EQ(titles(*model), (QStringList{"Retro", "Standup"}));
    state->library().setAllRecordings({});
    EXPECT_EQ(model->rowCount(), 0);
    state->library().setAllRecordings({first});

    const auto names = model->roleNames();
    const QModelIndex row = model->index(0);
    const std::map<QByteArray, QVariant> expected = {
        {"id", QString::fromStdString(first.id.toString())},
        {"title", "Standup"},
        {"source", QString::fromUtf8(rawValue(RecordingSource::iosMic).data())},
        {"relativeTime", "9:41 AM"},
        {"durationLabel", "12:03"},
        {"preview", "We shipped"},
        {"speakerInitials", QStringList{"AB", "CD"}},
        {"date", 100.0},
    };
    for (const auto& [name, value] : expected) {
        const int role = names.key(name, -1);
        ASSERT_NE(role, -1) << name.toStdString();
        EXPECT_EQ(model->data(row, role), value) << name.toStdString();
    }
    EXPECT_EQ(model->count(), 1);
}

TEST_F(RecordingListModelTest, AChangedRecordingAnnouncesItsOwnRowOnly)
{
    const auto a = recording("A"), b = recording("B"), c = recording("C");
    state->library().setAllRecordings({a, b, c});

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    auto retitled = b;
    retitled.durationLabel = "45:00";
    state->library().setAllRecordings({a, retitled, c});

    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(inserted.count() + removed.count() + moved.count() + reset.count(), 0);
    EXPECT_EQ(model->data(model->index(1), RecordingListModel::DurationLabelRole), "45:00");
}
