#include "VondrelMac/Overlays/ShortcutTable.h"

#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/Records/MenuLayout.h"

namespace vondrel {

const std::vector<ShortcutTable::Row>& ShortcutTable::rows()
{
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

QString ShortcutTable::keyTextFor(const QString& command)
{
    return MenuLayout::keyText(MenuLayout::shortcut(command));
}

int ShortcutTable::rowCount(const QModelIndex& parent) const
{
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
