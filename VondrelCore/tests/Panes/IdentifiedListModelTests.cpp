/*
 * Replaces a model's items and compares the signals it emits with the smallest set of row changes
 * a view needs. Short text specs become lists of items with ids; Recorder turns the signals into
 * readable lines, and rows() reads the result back as a view would. Rows are matched by id, so a
 * changed text is a change and not a removal with an insertion.
 */
#include "VondrelCore/Panes/IdentifiedListModel.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

using namespace vondrel;

namespace {

QVariantMap message(const QString& id, const QString& text)
{
    return {{"id", id}, {"text", text}};
}

QVariantList messages(const QStringList& spec)
{
    // "a" is {id: "a", text: "a"}; "a=x" is {id: "a", text: "x"}.
    QVariantList list;
    for (const QString& entry : spec) {
        const QStringList parts = entry.split('=');
        list << message(parts[0], parts.value(1, parts[0]));
    }
    return list;
}

// Records what a view would be told, in order.
struct Recorder {
    // The connected lambdas hold this, so a recorder must not be copied or moved while its model
    // can still emit.
    explicit Recorder(IdentifiedListModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            log << QString("insert %1-%2").arg(first).arg(last);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            log << QString("remove %1-%2").arg(first).arg(last);
        });
        // Only the first moved row and the target are logged, so a longer run would read like a
        // single row. Qt gives the target as a row number from before the move.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                log << QString("move %1>%2").arg(from).arg(to);
            });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex& from, const QModelIndex&) { log << QString("change %1").arg(from.row()); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { log << "reset"; });
    }

    QStringList log;
};

QVariantList rows(const IdentifiedListModel& model)
{
    QVariantList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row), IdentifiedListModel::ItemRole);
    return out;
}

} // namespace

TEST(IdentifiedListModel, KeepsRowsByIdAcrossUpdates)
{
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
        QStringList told;
    };
    // Neighbouring rows go in one signal: removing b and c from a, b, c, d is "remove 1-2", not
    // two removals. Repeated ids cannot be matched to rows, so that case expects a full reset.
    const std::vector<Case> cases = {
        {"first fill", {}, {"a", "b", "c"}, {"insert 0-2"}},
        {"message appended", {"a", "b"}, {"a", "b", "c"}, {"insert 2-2"}},
        {"last message removed", {"a", "b", "c"}, {"a", "b"}, {"remove 2-2"}},
        {"middle run removed", {"a", "b", "c", "d"}, {"a", "d"}, {"remove 1-2"}},
        {"cleared", {"a", "b"}, {}, {"remove 0-1"}},
        {"text replaced in place", {"a", "b=old"}, {"a", "b=new"}, {"change 1"}},
        {"nothing changed", {"a", "b"}, {"a", "b"}, {}},
        {"moved to the front", {"a", "b", "c"}, {"c", "a", "b"}, {"move 2>0"}},
        {"inserted in the middle", {"a", "c"}, {"a", "b", "c"}, {"insert 1-1"}},
        {"duplicate ids", {"a"}, {"a", "a"}, {"reset"}},
    };
    for (const auto& c : cases) {
        IdentifiedListModel model;
        model.setItems(messages(c.before));
        // Connected after the first fill, so the log holds the second update alone.
        Recorder recorder(model);
        model.setItems(messages(c.after));
        EXPECT_EQ(recorder.log, c.told) << c.name;
        // The right signals are not enough; the contents must also equal the new list, order
        // included.
        EXPECT_EQ(rows(model), messages(c.after)) << c.name;
        EXPECT_EQ(model.count(), c.after.size()) << c.name;
    }
}
