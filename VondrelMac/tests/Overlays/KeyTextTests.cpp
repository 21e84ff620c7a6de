/*
 * Checks that a keyboard shortcut reads the same on the shortcuts card, in the settings list, in
 * the menus and in the palette. MenuLayout::shortcut gives a command's binding,
 * MenuLayout::keyText spells it, and ShortcutTable, PaletteModel and MenuCommands carry the result
 * in their rows. The early tests pin single links of that chain with literal tables; a later one
 * gathers names and keys from those sources and compares them with each other. The palette and the
 * menus read an AppState, so their tests run on a fixture, while the table tests need none.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/Menus/MenuCommands.h"
#include "VondrelMac/Overlays/PaletteModel.h"
#include "VondrelMac/Overlays/ShortcutTable.h"
#include "VondrelMac/Records/MenuLayout.h"
#include "VondrelMac/Updates/CheckForUpdatesViewModel.h"


using namespace vondrel;
using namespace vondrel::test;

TEST(KeyText, SpellsKeySequencesAsTheDesktopMenusDoWithAMinusSign)
{
    // A minus that is the key itself becomes U+2212, while a plus as the key and the separators
    // stay as typed: "Ctrl++" comes back unchanged. An empty shortcut gives an empty text rather
    // than an error.
    const std::vector<std::pair<QString, QString>> cases{
        {"Ctrl+Shift+R", "Ctrl+Shift+R"},
        {"Ctrl+Alt+Shift+E", "Ctrl+Alt+Shift+E"},
        {"Ctrl++", "Ctrl++"},
        {"Ctrl+-", "Ctrl+\u2212"},
        {"Ctrl+Shift+Del", "Ctrl+Shift+Del"},
        {"?", "?"},
        {"", ""},
    };
    for (const auto& [shortcut, text] : cases)
        EXPECT_EQ(MenuLayout::keyText(shortcut), text) << shortcut.toStdString();
}

TEST(ShortcutTable, KeyTextForACommandIsItsMenuBinding)
{
    // "help" and "no.such.command" both give an empty text, so an empty result does not tell a
    // caller why there is no key to show.
    const std::vector<std::pair<QString, QString>> cases{
        {"commandPalette", "Ctrl+K"},
        {"find", "Ctrl+F"},
        {"zoomOut", "Ctrl+\u2212"},
        {"keyboardShortcuts", "?"},
        {"help", ""},
        {"no.such.command", ""},
    };
    for (const auto& [command, text] : cases)
        EXPECT_EQ(ShortcutTable::keyTextFor(command), text) << command.toStdString();
}

TEST(ShortcutTable, FourSectionsOfNineteenRowsEachShowingItsCommandsBinding)
{
    struct Expected {
        const char* section;
        const char* label;
        const char* key;
    };
    const std::vector<Expected> expected{
        {"Recording", "New Recording", "Ctrl+R"},
        {"Recording", "Start / Stop Recording", "Ctrl+Shift+R"},
        {"Recording", "Pause / Resume", "Ctrl+Shift+P"},
        {"Recording", "Delete Recording", "Ctrl+Shift+Del"},
        {"File", "Import Audio", "Ctrl+I"},
        {"File", "Export Audio", "Ctrl+Shift+E"},
        {"File", "Export as Markdown", "Ctrl+Alt+E"},
        {"File", "Export as PDF", "Ctrl+Alt+Shift+E"},
        {"View", "Zoom In", "Ctrl++"},
        {"View", "Zoom Out", "Ctrl+\u2212"},
        {"View", "Reset Zoom", "Ctrl+0"},
        {"View", "AI Models", "Ctrl+Shift+M"},
        {"View", "Transcript Panel", "Ctrl+Shift+T"},
        {"View", "Chat Panel", "Ctrl+J"},
        {"View", "Network Activity", "Ctrl+Shift+N"},
        {"View", "Toggle Theme", "Ctrl+Shift+D"},
        {"Navigation", "Command Palette", "Ctrl+K"},
        {"Navigation", "Find", "Ctrl+F"},
        {"Navigation", "This Help", "?"},
    };
    ShortcutTable table;
    // Stops the test on a mismatch because the loop runs to rowCount() and indexes expected with
    // the row: a twentieth row would read past its end.
    ASSERT_EQ(table.rowCount(), static_cast<int>(expected.size()));
    QStringList sections;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QModelIndex at = table.index(row);
        const auto& want = expected[static_cast<size_t>(row)];
        const QString label = table.data(at, ShortcutTable::LabelRole).toString();
        EXPECT_EQ(table.data(at, ShortcutTable::SectionRole), want.section) << row;
        EXPECT_EQ(label, want.label) << row;
        EXPECT_EQ(table.data(at, ShortcutTable::KeyTextRole), QString::fromUtf8(want.key)) << want.label;
        // The key is the one the menus bind, whatever the table above says.
        const QString command = table.data(at, ShortcutTable::CommandRole).toString();
        // Gives the next comparison its meaning: for a command without a binding, an empty key
        // text would equal an empty key text and pass.
        EXPECT_FALSE(MenuLayout::shortcut(command).isEmpty()) << want.label;
        EXPECT_EQ(table.data(at, ShortcutTable::KeyTextRole), MenuLayout::keyText(MenuLayout::shortcut(command))) << want.label;
        // Works the flag out from the rows seen so far: a row starts a section when its section
        // differs from the last one collected. Row 3 is still Recording, so false; row 4 is the
        // first File row, so true. A section that came back later would be collected twice and
        // fail the list check after the loop.
        const bool starts = sections.isEmpty() || sections.back() != want.section;
        EXPECT_EQ(table.data(at, ShortcutTable::StartsSectionRole).toBool(), starts) << want.label;
        if (starts)
            sections << want.section;
    }
    EXPECT_EQ(sections, (QStringList{"Recording", "File", "View", "Navigation"}));
    EXPECT_EQ(table.data(table.index(0), ShortcutTable::SectionColorRole).value<QColor>(), VondrelColors::tomato());
    EXPECT_EQ(table.data(table.index(18), ShortcutTable::SectionColorRole).value<QColor>(), VondrelColors::mint());
}

class PaletteHints : public AppStateTest {};

TEST_F(PaletteHints, EveryActionsHintIsItsMenuCommandsBinding)
{
    const auto state = makeState();
    PaletteModel palette(*state);
    // In the palette's row order, which the loop relies on. The label may differ from the card's:
    // "Search" here is the command the card calls "Find".
    const std::vector<std::pair<QString, QString>> commandOf{{"New Recording", "newRecording"},
        {"Import Audio", "importAudio"}, {"AI Models", "aiModels"}, {"Search", "find"}, {"MCP Server", "mcpServer"},
        {"Recipes", "recipes"}};
    ASSERT_EQ(palette.actionCount(), static_cast<int>(commandOf.size()));
    // count() includes recording rows, yet the row is used directly as an index into commandOf.
    // That needs a state without recordings, as they are listed before the actions and would shift
    // them.
    for (int row = 0; row < palette.count(); ++row) {
        const auto& [label, command] = commandOf[static_cast<size_t>(row)];
        const QModelIndex at = palette.index(row);
        EXPECT_EQ(palette.data(at, PaletteModel::TitleRole), label);
        EXPECT_EQ(palette.data(at, PaletteModel::ShortcutRole), MenuLayout::keyText(MenuLayout::shortcut(command))) << label.toStdString();
    }
    // Away from Pause / Resume's binding.
    EXPECT_EQ(palette.data(palette.index(4), PaletteModel::ShortcutRole), "Ctrl+Alt+P");
}

namespace {

// Every name shown beside a key, on each screen that shows one, with that key.
struct NamedKey {
    QString where;
    QString name;
    QString key;
};

std::vector<NamedKey> namedKeysOnEveryScreen(AppState& state)
{
    std::vector<NamedKey> shown;
    for (const auto& row : ShortcutTable::rows())
        shown.push_back({"shortcuts card", row.label, row.keyText});
    for (const QVariant& line : ShortcutTable::settingsList())
        shown.push_back({"settings", line.toMap().value("action").toString(), line.toMap().value("keys").toString()});
    // The menus and the palette, while nothing records and while a recording runs.
    CheckForUpdatesViewModel updates(nullptr);
    // Gets the address of updates, which is declared first and therefore destroyed after it. The
    // same object serves both passes; menus() and title() are asked again after the recording flag
    // has changed.
    const MenuCommands commands(state, &updates);
    for (const bool recording : {false, true}) {
        // Two passes are needed because a label can depend on the flag: the palette's first action
        // is "New Recording" in the first pass and "Stop Recording" in the second.
        state.recording().setIsRecording(recording);
        for (const QVariant& menu : commands.menus())
            for (const QVariant& entry : menu.toMap().value("items").toList()) {
                const QVariantMap item = entry.toMap();
                // Items without a key are left out, since an empty key would count as a conflict
                // with a screen that does show one for that name.
                if (item.value("kind") == "item" && !item.value("keyText").toString().isEmpty())
                    shown.push_back({"menu " + menu.toMap().value("title").toString(),
                        commands.title(item.value("id").toString()), item.value("keyText").toString()});
            }
        PaletteModel palette(state);
        for (int row = 0; row < palette.count(); ++row) {
            const QModelIndex at = palette.index(row);
            if (palette.data(at, PaletteModel::KindRole) == "action")
                shown.push_back({"palette", palette.data(at, PaletteModel::TitleRole).toString(),
                    palette.data(at, PaletteModel::ShortcutRole).toString()});
        }
    }
    state.recording().setIsRecording(false);
    // The hints of the header's button and of the search's empty field.
    shown.push_back({"hints", ShortcutTable::labelFor("commandPalette"), ShortcutTable::keyTextFor("commandPalette")});
    return shown;
}

} // namespace

TEST_F(PaletteHints, ANameGoesWithOneKeyOnEveryScreenThatShowsOne)
{
    const auto state = makeState();
    // By the name as read: letter case and a menu title's ellipsis aside.
    std::map<QString, std::vector<NamedKey>> byName;
    for (auto& named : namedKeysOnEveryScreen(*state)) {
        QString name = named.name.toLower();
        // Cuts the single character U+2026, so a menu title ending in it falls into the same group
        // as the plain name. Three typed dots would stay.
        if (name.endsWith(QChar(0x2026)))
            name.chop(1);
        byName[name].push_back(named);
    }
    // Comparing with the first entry is enough to show that a group agrees. The shortcuts card is
    // collected first, so a name it holds is measured against the card.
    for (const auto& [name, shown] : byName)
        for (const auto& named : shown)
            EXPECT_EQ(named.key, shown.front().key) << "\"" << name.toStdString() << "\" is " << named.key.toStdString()
                                                    << " in the " << named.where.toStdString() << " but "
                                                    << shown.front().key.toStdString() << " in the "
                                                    << shown.front().where.toStdString();
    // The names the screens share.
    for (const char* name : {"new recording", "stop recording", "search", "command palette", "find", "import audio"})
        EXPECT_GE(byName[name].size(), 2u) << name;
    // Fixed keys as well, because the comparison above would also hold if the screens agreed on a
    // wrong one.
    EXPECT_EQ(byName["new recording"].front().key, "Ctrl+R");
    EXPECT_EQ(byName["stop recording"].front().key, "Ctrl+Shift+R");
    EXPECT_EQ(byName["search"].front().key, "Ctrl+F");
    EXPECT_EQ(byName["command palette"].front().key, "Ctrl+K");
}

TEST(ShortcutTable, NamesACommandAsTheCardDoesElseAsItsMenuItem)
{
    // The card's label wins over the menu title, which gives "toggleRecording" one name for both
    // directions. A command found in neither place gets an empty name.
    const std::vector<std::pair<QString, QString>> cases{
        {"commandPalette", "Command Palette"},
        {"toggleRecording", "Start / Stop Recording"},
        {"keyboardShortcuts", "This Help"},
        // Not on the card: the menu's title without its ellipsis.
        {"settings", "Settings"},
        {"recipes", "Recipes"},
        {"no.such.command", ""},
    };
    for (const auto& [command, name] : cases)
        EXPECT_EQ(ShortcutTable::labelFor(command), name) << command.toStdString();
}
