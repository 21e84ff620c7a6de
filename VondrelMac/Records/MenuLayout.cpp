/*
 * Holds the whole menu bar as one constant table and answers key lookups from it. A lookup walks
 * the menus by item id and returns the portable key sequence; a separate step turns such a
 * sequence into the text the desktop shows. The table is built on the first call and shared by
 * every later one, so the two forms of a shortcut start from the same entry.
 */
#include "VondrelMac/Records/MenuLayout.h"

#include <QKeySequence>

namespace vondrel::MenuLayout {

namespace {

using Kind = Item::Kind;

// `id` is what shortcut() searches for, and the first match wins, so it must stay unique across
// all menus, not just within its own. An item without keys keeps the empty default.
Item item(const char* id, const char* title, const char* shortcut = "")
{
    return {Kind::item, id, QString::fromUtf8(title), shortcut};
}

Item divider()
{
    return {Kind::divider, {}, {}, {}};
}

// A heading inside a menu: it has a title but no id, and its kind keeps it out of the lookup in
// shortcut().
Item section(const char* title)
{
    return {Kind::section, {}, title, {}};
}

} // namespace

// The static local is initialised once, even with concurrent first calls, and is const afterwards,
// so callers may keep the reference or pointers into it while the program runs.
const std::vector<Menu>& menus()
{
    // Control stands for the desktop's Command key. "MCP Server…" takes
    // Control-Alt-P so that Control-Shift-P belongs to "Pause / Resume" alone.
    static const std::vector<Menu> layout = {
        {"Vondrel",
            {
                item("about", "About Vondrel"),
                divider(),
                item("settings", "Settings…", "Ctrl+,"),
                item("checkForUpdates", "Check for Updates…"),
                divider(),
                item("quit", "Quit Vondrel", "Ctrl+Q"),
            }},
        {"File",
            {
                item("newRecording", "New Recording", "Ctrl+R"),
                item("importAudio", "Import Audio…", "Ctrl+I"),
                item("importFolder", "Import Folder…", "Ctrl+Shift+I"),
                item("exportAudio", "Export Audio…", "Ctrl+Shift+E"),
                item("exportMarkdown", "Export as Markdown…", "Ctrl+Alt+E"),
                item("exportPDF", "Export as PDF…", "Ctrl+Alt+Shift+E"),
            }},
        {"Edit",
            {
                item("undo", "Undo"),
                item("redo", "Redo"),
                divider(),
                item("cut", "Cut"),
                item("copy", "Copy"),
                item("paste", "Paste"),
                item("selectAll", "Select All"),
                divider(),
                item("find", "Find…", "Ctrl+F"),
            }},
        {"View",
            {
                item("zoomIn", "Zoom In", "Ctrl++"),
                item("zoomOut", "Zoom Out", "Ctrl+-"),
                item("zoomReset", "Reset Zoom", "Ctrl+0"),
                divider(),
                item("aiModels", "AI Models", "Ctrl+Shift+M"),
                divider(),
                item("showTranscript", "Show Transcript Panel", "Ctrl+Shift+T"),
                item("showChat", "Show Chat Panel", "Ctrl+J"),
                divider(),
                item("commandPalette", "Command Palette…", "Ctrl+K"),
                divider(),
                item("networkActivity", "Network Activity", "Ctrl+Shift+N"),
                item("recipes", "Recipes…", "Ctrl+Alt+R"),
                item("learnedSpeakers", "Learned Speakers…"),
                item("mcpServer", "MCP Server…", "Ctrl+Alt+P"),
                item("toggleOfflineMode", "Toggle Offline Mode"),
                divider(),
                item("toggleTheme", "Switch to Dark Mode", "Ctrl+Shift+D"),
                divider(),
                item("resetOnboarding", "Reset Onboarding…"),
            }},
        {"Recording",
            {
                item("toggleRecording", "Start Recording", "Ctrl+Shift+R"),
                item("pauseResume", "Pause / Resume", "Ctrl+Shift+P"),
                divider(),
                section("Input Source"),
                item("microphone", "Microphone"),
                item("systemAudio", "System Audio (Zoom / Meet)"),
                divider(),
                section("Transcription"),
                item("cleanFillerWords", "Clean Filler Words"),
                divider(),
                item("deleteRecording", "Delete Recording…", "Ctrl+Shift+Del"),
            }},
        {"Help",
            {
                item("help", "Vondrel Help"),
                divider(),
                item("keyboardShortcuts", "Keyboard Shortcuts…", "?"),
                divider(),
                item("restartOnboarding", "Restart Onboarding"),
            }},
    };
    return layout;
}

QString shortcut(const QString& id)
{
    // "pauseResume" is found in the fifth menu and gives "Ctrl+Shift+P"; "about" is found but
    // gives an empty string, the same result as an unknown id, so a caller cannot tell those two
    // apart.
    for (const auto& menu : menus())
        for (const auto& entry : menu.items)
            if (entry.kind == Item::Kind::item && entry.id == id)
                return entry.shortcut;
    return {};
}

QString keyText(const QString& portableShortcut)
{
    // Parsed as portable text because the table is written that way, whatever the desktop's own
    // spelling. Where that spelling joins keys with a plus, "Ctrl+-" ends in "+-" and has its last
    // character replaced, while "Ctrl++" stays as it is. Empty text passes neither test below, so
    // back() is not reached without a character to change.
    QString text = QKeySequence(portableShortcut, QKeySequence::PortableText).toString(QKeySequence::NativeText);
    // The minus key alone after its modifiers reads as a minus sign.
    if (text == u"-" || text.endsWith(u"+-"))
        text.back() = QChar(0x2212);
    return text;
}

} // namespace vondrel::MenuLayout
