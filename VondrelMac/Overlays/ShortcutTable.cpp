/*
 * Keeps the shortcut names in fixed tables and takes the keys from the menu layout through
 * keyTextFor, which the card and the settings list share. The card's sections are flattened into
 * one row list that the model methods index directly, with headings marked by a role instead of
 * rows of their own. Names for commands outside the card come from the menus.
 */
#include "VondrelMac/Overlays/ShortcutTable.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/Records/MenuLayout.h"

#include <QStringList>
#include <QVariantMap>

namespace vondrel {

const std::vector<ShortcutTable::Row>& ShortcutTable::rows()
{
    // The lambda runs once, on first use, and the finished rows are kept for the life of the
    // process, so the key texts are those the menus gave at that moment. References to the table
    // stay valid because it is not modified afterwards.
    static const std::vector<Row> table = [] {
        struct Entry {
            const char* label;
            const char* command;
        };
        struct Section {
            const char* title;
            QColor color;
            std::vector<Entry> entries;
        };
        const std::vector<Section> sections = {
            {"Recording", VondrelColors::tomato(),
                {{"New Recording", "newRecording"}, {"Start / Stop Recording", "toggleRecording"},
                    {"Pause / Resume", "pauseResume"}, {"Delete Recording", "deleteRecording"}}},
            {"File", VondrelColors::mustard(),
                {{"Import Audio", "importAudio"}, {"Export Audio", "exportAudio"},
                    {"Export as Markdown", "exportMarkdown"}, {"Export as PDF", "exportPDF"}}},
            {"View", VondrelColors::violet(),
                {{"Zoom In", "zoomIn"}, {"Zoom Out", "zoomOut"}, {"Reset Zoom", "zoomReset"}, {"AI Models", "aiModels"},
                    {"Transcript Panel", "showTranscript"}, {"Chat Panel", "showChat"},
                    {"Network Activity", "networkActivity"}, {"Toggle Theme", "toggleTheme"}}},
            {"Navigation", VondrelColors::mint(),
                {{"Command Palette", "commandPalette"}, {"Find", "find"}, {"This Help", "keyboardShortcuts"}}},
        };
        std::vector<Row> rows;
        for (const auto& section : sections)
            for (const auto& entry : section.entries)
                rows.push_back({section.title, section.color, entry.label, entry.command, keyTextFor(entry.command)});
        return rows;
    }();
    return table;
}

const std::vector<ShortcutTable::Listing>& ShortcutTable::settingsListing()
{
    // "Search" is the search across meetings, as the palette's action of
    // that name; the palette that Control-K opens is named apart.
    static const std::vector<Listing> listing = {
        {"Toggle recording", {"toggleRecording"}},
        {"Search", {"find"}},
        {"Command palette", {"commandPalette"}},
        {"Import audio", {"importAudio"}},
        {"Settings", {"settings"}},
        {"Zoom in / out", {"zoomIn", "zoomOut"}},
    };
    return listing;
}

QString ShortcutTable::keyTextFor(const QString& command)
{
    return MenuLayout::keyText(MenuLayout::shortcut(command));
}

// The card's wording wins over the menu's; a command found in neither gives an empty string.
// "settings" is not on the card, for example, so its name is looked up in the menus.
QString ShortcutTable::labelFor(const QString& command)
{
    for (const Row& row : rows())
        if (row.command == command)
            return row.label;
    // Only entries of kind item are considered. The ellipsis is the single character U+2026, so
    // chopping one character removes it whole; a title ending in three full stops would keep them.
    for (const auto& menu : MenuLayout::menus())
        for (const auto& entry : menu.items)
            if (entry.kind == MenuLayout::Item::Kind::item && entry.id == command)
                return entry.title.endsWith(QChar(0x2026)) ? entry.title.chopped(1) : entry.title;
    return {};
}

QVariantList ShortcutTable::settingsList()
{
    QVariantList list;
    for (const Listing& line : settingsListing()) {
        QStringList keys;
        for (const QString& command : line.commands)
            keys << keyTextFor(command);
        // A line with two commands shows both keys in the order listed, so the zoom line gives the
        // key of zoomIn, then " / ", then that of zoomOut.
        list << QVariantMap{{"action", line.label}, {"keys", keys.join(QStringLiteral(" / "))}};
    }
    return list;
}

int ShortcutTable::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : count();
}

QVariant ShortcutTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row& row = rows()[static_cast<size_t>(index.row())];
    switch (role) {
    case SectionRole: return row.section;
    case SectionColorRole: return row.sectionColor;
    case LabelRole: return row.label;
    case KeyTextRole: return row.keyText;
    case CommandRole: return row.command;
    // A row starts a section when its section differs from that of the row before, with row 0
    // tested first so that index -1 is never read. Sections of 4, 4, 8 and 3 rows give headings at
    // rows 0, 4, 8 and 16. Neighbouring sections therefore need different titles, or they would
    // run together.
    case StartsSectionRole: return index.row() == 0 || rows()[static_cast<size_t>(index.row() - 1)].section != row.section;
    default: return {};
    }
}

QHash<int, QByteArray> ShortcutTable::roleNames() const
{
    return {{SectionRole, "section"}, {SectionColorRole, "sectionColor"}, {LabelRole, "label"},
        {KeyTextRole, "keyText"}, {CommandRole, "command"}, {StartsSectionRole, "startsSection"}};
}

} // namespace vondrel
