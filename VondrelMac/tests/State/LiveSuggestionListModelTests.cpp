/*
 * Feeds live suggestions into the recording area and checks the list model that shows them. The
 * fixture takes the model from a fresh state and keeps a fatal tester on it. Setting suggestions
 * replaces the whole list by a model reset, unless the list equals the present one, and the
 * tear-down of the live state empties it. Three spies keep apart the reset, the change of the
 * count and the area's own signal, which do not always come together.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/Recording/LiveSuggestionListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace vondrel;
using namespace vondrel::test;

namespace {

using Model = LiveSuggestionListModel;

// The model is borrowed from the state. The tester is declared after the state and is therefore
// destroyed before it.
class LiveSuggestionListModelTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        state = makeState();
        model = state->recording().liveSuggestionList();
        // A broken model contract stops the test binary with the tester's message.
        tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // The text column from top to bottom, which checks order and length in one comparison.
    QStringList texts() const
    {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row), Model::TextRole).toString();
        return out;
    }

    std::unique_ptr<AppState> state;
    Model* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST_F(LiveSuggestionListModelTest, EachSuggestionIsARowWithARolePerField)
{
    const LiveSuggestion point{platform::Uuid::random(), "lightbulb.fill", "Key Point", "Ship on Friday", "09:41"};
    const LiveSuggestion question{platform::Uuid::random(), "questionmark.circle", "Question", "Who owns QA?", "09:42"};
    state->recording().setLiveSuggestions({point, question});

    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->count(), 2);
    const auto roles = model->roleNames();
    struct Case {
        Model::Role role;
        const char* name;
        QString value;
    };
    // All values are those of the second suggestion, so a model that ignored the row and answered
    // from the first would fail.
    const Case cases[] = {
        {Model::IdRole, "id", QString::fromStdString(question.id.toString())},
        {Model::IconRole, "icon", "questionmark.circle"},
        {Model::CategoryRole, "category", "Question"},
        {Model::TextRole, "text", "Who owns QA?"},
        {Model::TimestampRole, "timestamp", "09:42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roles.value(c.role), QByteArray(c.name));
        EXPECT_EQ(model->data(model->index(1), c.role).toString(), c.value) << c.name;
    }
    // The model answers its own roles alone; the standard display role gets an invalid variant.
    EXPECT_FALSE(model->data(model->index(1), Qt::DisplayRole).isValid());
    EXPECT_EQ(texts(), (QStringList{"Ship on Friday", "Who owns QA?"})) << "in the order they came";
}

TEST_F(LiveSuggestionListModelTest, ANewAnswerReplacesTheRowsAndTheTearDownEmptiesThem)
{
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy counts(model, &Model::countChanged);
    QSignalSpy changes(&state->recording(), &RecordingArea::liveSuggestionsChanged);
    const LiveSuggestion first{platform::Uuid::random(), "checkmark.circle", "Action Item", "Send the deck", "10:00"};
    state->recording().setLiveSuggestions({first});
    EXPECT_EQ(texts(), QStringList{"Send the deck"});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(changes.count(), 1);

    // The same value with the same id is no change, so none of the counts below may move.
    state->recording().setLiveSuggestions({first});
    EXPECT_EQ(resets.count(), 1) << "the same answer changes nothing";
    EXPECT_EQ(changes.count(), 1);

    const LiveSuggestion second{platform::Uuid::random(), "lightbulb.fill", "Key Point", "Budget is fixed", "10:04"};
    state->recording().setLiveSuggestions({second});
    EXPECT_EQ(texts(), QStringList{"Budget is fixed"});
    EXPECT_EQ(resets.count(), 2);
    // One row replaced by another resets the model but leaves the count at 1, so countChanged
    // stays silent.
    EXPECT_EQ(counts.count(), 1) << "still one row";

    state->recording().tearDownLiveState();
    EXPECT_EQ(model->rowCount(), 0);
    // The count changed twice in all, from 0 to 1 and back to 0, while the area signalled three
    // times: first, second and tear-down.
    EXPECT_EQ(counts.count(), 2);
    EXPECT_EQ(changes.count(), 3);
}
