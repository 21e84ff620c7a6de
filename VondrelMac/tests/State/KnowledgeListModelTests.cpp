/*
 * Drives the two list models of the knowledge area through the state's own operations and checks
 * what a view would see: rows, role values and the signals announcing a change. The fixture builds
 * a fresh state per test, borrows both models from it and attaches a fatal model tester to each.
 * Chat rows depend on two inputs together, the map of conversations and the library's active
 * recording, so the tests move them separately. Recipe rows follow merge, add, update and delete.
 * Signal spies separate a precise row update from a rebuild that would end with the same contents.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelMac/Knowledge/BuiltInRecipes.h"
#include "VondrelMac/Knowledge/ChatMessageListModel.h"
#include "VondrelMac/Knowledge/RecipeListModel.h"
#include "VondrelMac/Records/Recipe.h"
#include "VondrelMac/Records/RecipeMap.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QVariantMap>

#include <functional>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

// Each call draws a new random id, so two messages with the same text are still different
// messages. A test that needs a message to keep its identity has to hold on to the returned value.
ChatMessage message(ChatMessage::Role role, const char* text,
    std::optional<std::vector<ChatMessage::Citation>> citations = std::nullopt)
{
    return {Uuid::random(), role, text, std::move(citations)};
}

// Reads one role from top to bottom, so a single comparison covers the number of rows, their order
// and their values.
QStringList column(const QAbstractListModel& model, int role)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), role).toString();
    return out;
}

// Looks a role up backwards, from its name to its number, as QML would address it. An unknown name
// gives -1 instead of a role number.
int roleNamed(const QAbstractListModel& model, const char* name)
{
    return model.roleNames().key(name, -1);
}

// The model pointers are borrowed from the state and are valid no longer than it. Members are
// destroyed in reverse order, so the testers, declared last, go before the state whose models they
// watch.
class KnowledgeListModelTest : public AppStateTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run before makeState(), which belongs to the base fixture.
        AppStateTest::SetUp();
        state = makeState();
        chat = state->knowledge().chatMessageList();
        recipes = state->knowledge().recipeList();
        // A broken model contract stops the test binary with the tester's message.
        chatTester = std::make_unique<QAbstractItemModelTester>(chat, QAbstractItemModelTester::FailureReportingMode::Fatal);
        recipeTester = std::make_unique<QAbstractItemModelTester>(recipes, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    std::unique_ptr<AppState> state;
    ChatMessageListModel* chat = nullptr;
    RecipeListModel* recipes = nullptr;
    std::unique_ptr<QAbstractItemModelTester> chatTester;
    std::unique_ptr<QAbstractItemModelTester> recipeTester;
};

} // namespace

TEST_F(KnowledgeListModelTest, ChatMessagesShowTheOpenRecordingsConversation)
{
    // The third id, cited, has no conversation of its own; it appears solely as the recording a
    // citation points at.
    const Uuid budget = Uuid::random(), hiring = Uuid::random(), cited = Uuid::random();
    const auto date = platform::dateFromSecondsSinceReferenceDate(500);
    state->knowledge().setChatByRecording({
        {budget, {message(ChatMessage::Role::user, "Budget?"),
                     message(ChatMessage::Role::assistant, "Ten.", std::vector<ChatMessage::Citation>{{cited, "Q3 budget", date, "src-1"}})}},
        {hiring, {message(ChatMessage::Role::user, "Who?")}},
    });
    EXPECT_EQ(chat->rowCount(), 0) << "nothing is open";

    QSignalSpy counts(chat, &ChatMessageListModel::countChanged);
    state->library().setActiveRecordingID(budget);
    ASSERT_EQ(chat->count(), 2);
    // Going from no rows to two is announced as one change of the count, not one per message.
    EXPECT_EQ(counts.count(), 1);
    const QModelIndex answer = chat->index(1);
    // The id was drawn at random inside message(), so the expected value is read back from the
    // stored conversation.
    EXPECT_EQ(chat->data(answer, roleNamed(*chat, "id")).toString().toStdString(),
        state->knowledge().chatByRecording().at(budget)[1].id.toString());
    EXPECT_EQ(chat->data(answer, roleNamed(*chat, "role")), "assistant");
    EXPECT_EQ(chat->data(answer, roleNamed(*chat, "text")), "Ten.");
    const QVariantList citations = chat->data(answer, roleNamed(*chat, "citations")).toList();
    ASSERT_EQ(citations.size(), 1);
    // The date leaves the model as plain seconds since the reference date: the 500 put in above
    // comes back as the double 500.0.
    EXPECT_EQ(citations[0].toMap(), (QVariantMap{{"recordingID", QString::fromStdString(cited.toString())},
                                        {"title", "Q3 budget"}, {"date", 500.0}, {"tag", "src-1"}}));
    // The question was built without citations. An invalid variant would also turn into an empty
    // list here, so this checks what a view can iterate over, not the variant's type.
    EXPECT_TRUE(chat->data(chat->index(0), roleNamed(*chat, "citations")).toList().isEmpty());

    // An answer arriving in the open conversation is one inserted row, the
    // others stay as they were; one for another recording changes nothing here.
    QSignalSpy inserted(chat, &QAbstractItemModel::rowsInserted);
    // Both spies start after the conversation was opened, so the signals of that first fill are
    // not counted.
    QSignalSpy reset(chat, &QAbstractItemModel::modelReset);
    state->knowledge().appendAssistantMessage(hiring, "Ann.");
    EXPECT_EQ(inserted.count() + reset.count(), 0);
    state->knowledge().appendAssistantMessage(budget, "And two more.");
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last. With rows 0 and 1 present, an
    // append gives first = last = 2.
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(column(*chat, roleNamed(*chat, "text")), (QStringList{"Budget?", "Ten.", "And two more."}));

    // Another recording opened, a cleared conversation, and none open.
    state->library().setActiveRecordingID(hiring);
    // "Ann." was stored while the other conversation was open and raised no signal then; it shows
    // up once its recording becomes the active one.
    EXPECT_EQ(column(*chat, roleNamed(*chat, "text")), (QStringList{"Who?", "Ann."}));
    // The new map replaces the old one completely. It empties the open conversation and, by not
    // naming budget, drops that one too, which is what the last check relies on.
    state->knowledge().setChatByRecording({{hiring, {}}});
    EXPECT_EQ(chat->rowCount(), 0);
    state->library().setActiveRecordingID(budget);
    EXPECT_EQ(chat->rowCount(), 0) << "the conversation was dropped";
}

TEST_F(KnowledgeListModelTest, RecipesFollowTheLibraryAndTheSheetsForms)
{
    state->knowledge().mergeBuiltInRecipes();
    const int builtIns = static_cast<int>(builtInRecipes().size());
    ASSERT_EQ(recipes->count(), builtIns);
    const Recipe& first = builtInRecipes().front();
    const QModelIndex top = recipes->index(0);
    EXPECT_EQ(recipes->data(top, roleNamed(*recipes, "id")).toString().toStdString(), first.id.toString());
    EXPECT_EQ(recipes->data(top, roleNamed(*recipes, "name")).toString().toStdString(), first.name);
    EXPECT_EQ(recipes->data(top, roleNamed(*recipes, "icon")).toString().toStdString(), first.icon);
    EXPECT_EQ(recipes->data(top, roleNamed(*recipes, "prompt")).toString().toStdString(), first.prompt);
    EXPECT_EQ(recipes->data(top, roleNamed(*recipes, "category")).toString().toStdString(), first.category);
    EXPECT_EQ(recipes->data(top, roleNamed(*recipes, "isBuiltIn")), true);
    EXPECT_EQ(recipes->data(top, roleNamed(*recipes, "createdAt")).toDouble(), platform::secondsSinceReferenceDate(first.createdAt));

    // A new user recipe goes to the front; saving follows.
    QSignalSpy counts(recipes, &RecipeListModel::countChanged);
    // The quarter second has an exact binary form, so the later comparison with 7200.25 can be
    // exact and would notice a time cut to whole seconds.
    const Recipe risks{Uuid::random(), "Risks", "flag", "List the risks in {{TRANSCRIPT}}", "Analysis", false,
        platform::dateFromSecondsSinceReferenceDate(7200.25)};
    const QString id = QString::fromStdString(risks.id.toString());
    state->knowledge().addRecipe(recipeMap(risks));
    ASSERT_EQ(recipes->count(), builtIns + 1);
    // The spy was created after the built-ins were merged, so this one signal belongs to the added
    // recipe.
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(recipes->data(recipes->index(0), roleNamed(*recipes, "id")).toString(), id);
    EXPECT_EQ(recipes->data(recipes->index(0), roleNamed(*recipes, "isBuiltIn")), false);
    EXPECT_EQ(recipeFromMap(recipes->recipeWithID(id)), risks) << "the map a row hands out is the stored recipe";
    // An id that parses but belongs to no row gives an empty map, which a caller can test for.
    EXPECT_TRUE(recipes->recipeWithID(QString::fromStdString(Uuid::random().toString())).isEmpty());

    // An edit announces its own row alone.
    QSignalSpy changed(recipes, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(recipes, &QAbstractItemModel::modelReset);
    // Starting from the map the model hands out keeps the id, by which the update finds its
    // recipe, and the creation time, which is checked again after the edit.
    QVariantMap edited = recipes->recipeWithID(id);
    edited["name"] = "Open risks";
    edited["category"] = "Review";
    state->knowledge().updateRecipe(edited);
    ASSERT_EQ(changed.count(), 1);
    // The first argument of dataChanged is the top left index. The user's recipe sits in row 0,
    // ahead of the built-ins.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(recipes->data(recipes->index(0), roleNamed(*recipes, "name")), "Open risks");
    EXPECT_EQ(recipes->data(recipes->index(0), roleNamed(*recipes, "category")), "Review");
    EXPECT_EQ(recipes->data(recipes->index(0), roleNamed(*recipes, "createdAt")).toDouble(), 7200.25);

    // Built-ins and unknown ids stay; the user's recipe goes.
    state->knowledge().deleteRecipe(QString::fromStdString(first.id.toString()));
    state->knowledge().deleteRecipe("not an id");
    // Only the map gets a new id. The local id still names the stored recipe, so it can be deleted
    // further down.
    edited["id"] = QString::fromStdString(Uuid::random().toString());
    state->knowledge().updateRecipe(edited);
    // One count covers the three calls above: deleting a built-in, deleting by malformed text and
    // updating an id that is not in the list.
    EXPECT_EQ(recipes->count(), builtIns + 1);
    state->knowledge().deleteRecipe(id);
    EXPECT_EQ(recipes->count(), builtIns);
    EXPECT_FALSE(column(*recipes, roleNamed(*recipes, "id")).contains(id));

    // A run by ids needs both to name something.
    state->knowledge().runRecipe(id, QString::fromStdString(Uuid::random().toString()));
    state->knowledge().runRecipe(QString::fromStdString(first.id.toString()), "not an id");
    EXPECT_FALSE(state->knowledge().isRunningRecipe());
    EXPECT_TRUE(state->knowledge().recipeOutputByRecording().empty());
}

TEST_F(KnowledgeListModelTest, AMessageChangedInPlaceAnnouncesItsOwnRowAlone)
{
    const Uuid budget = Uuid::random(), cited = Uuid::random();
    const ChatMessage question = message(ChatMessage::Role::user, "Budget?");
    // This copy is changed step by step and stored again with the same id, so the model can
    // recognise the row as the same message.
    ChatMessage answer = message(ChatMessage::Role::assistant, "Te");
    state->knowledge().setChatByRecording({{budget, {question, answer}}});
    state->library().setActiveRecordingID(budget);
    ASSERT_EQ(chat->count(), 2);

    // A step is one edit to the answer together with the single role the model should report for
    // it.
    struct Step {
        const char* name;
        std::function<void(ChatMessage&)> change;
        const char* changedRole;
    };
    const Step steps[] = {
        {"the answer streams on", [](ChatMessage& m) { m.text = "Ten thousand"; }, "text"},
        {"its sources arrive",
            [&](ChatMessage& m) {
                m.citations = std::vector<ChatMessage::Citation>{{cited, "Q3", platform::dateFromSecondsSinceReferenceDate(9), "s1"}};
            },
            "citations"},
    };
    QSignalSpy resets(chat, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(chat, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(chat, &QAbstractItemModel::rowsRemoved);
    // The edits add up: the second step still carries the text of the first, so compared with the
    // stored message its citations alone differ.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A new spy per step starts at zero, while the three spies outside the loop collect over
        // both steps.
        QSignalSpy changed(chat, &QAbstractItemModel::dataChanged);
        step.change(answer);
        state->knowledge().setChatByRecording({{budget, {question, answer}}});
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
        EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
        // The third argument lists the changed roles. Expecting exactly one means the view need
        // not read the message's other fields again.
        EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{roleNamed(*chat, step.changedRole)});
    }
    EXPECT_EQ(resets.count() + inserted.count() + removed.count(), 0) << "the list kept its rows";
    EXPECT_EQ(column(*chat, roleNamed(*chat, "text")), (QStringList{"Budget?", "Ten thousand"}));
    EXPECT_EQ(chat->data(chat->index(1), roleNamed(*chat, "citations")).toList().size(), 1);
}

TEST_F(KnowledgeListModelTest, RecipesAddedAndDeletedLeaveTheOtherRows)
{
    state->knowledge().mergeBuiltInRecipes();
    // Taken after the merge as the baseline that the add and the delete together must return to.
    const int builtIns = recipes->count();
    const Recipe risks{Uuid::random(), "Risks", "flag", "List the risks in {{TRANSCRIPT}}", "Analysis", false,
        platform::dateFromSecondsSinceReferenceDate(60)};
    // Created after the merge, so filling the list with built-ins does not count as an insertion.
    QSignalSpy resets(recipes, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(recipes, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(recipes, &QAbstractItemModel::rowsRemoved);

    state->knowledge().addRecipe(recipeMap(risks));
    ASSERT_EQ(inserted.count(), 1);
    // First and last are both 0: one row, inserted at the front. The removal below must name the
    // same row.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    state->knowledge().deleteRecipe(QString::fromStdString(risks.id.toString()));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 0);
    EXPECT_EQ(resets.count(), 0) << "no update rebuilt the list";
    EXPECT_EQ(recipes->count(), builtIns);
}
