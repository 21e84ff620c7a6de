/*
 * Turns symbol names into icon names of the desktop theme, and those into SVG paths on this
 * machine. The first step is a binary search in a constant table; the second looks in a hash of
 * installed files, built on first use and kept for the life of the process. A symbol can therefore
 * have an icon name and still no file, and callers must expect an empty result from either step.
 */
#include "VondrelCore/Design/SymbolThemeNames.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace vondrel {

namespace {

// Sorted by symbol name. Names SymbolIcon paints itself are not here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 125> table{{
    {"arrow.clockwise", "view-refresh"},
    {"arrow.down.circle.fill", "folder-download"},
    {"arrow.up.arrow.down", "view-sort-ascending"},
    {"arrow.uturn.backward", "edit-undo"},
    {"arrow.uturn.forward", "edit-redo"},
    {"bell", "preferences-system-notifications"},
    {"bell.slash", "notifications-disabled"},
    {"bluetooth", "bluetooth-active"},
    {"bold", "format-text-bold"},
    {"bolt", "thunderbolt"},
    {"bolt.fill", "thunderbolt"},
    {"brain.head.profile", "auth-face"},
    {"bubble.left.and.bubble.right", "chat-message-new"},
    {"building.2", "network-server"},
    {"cable.connector", "network-wired"},
    {"calendar", "x-office-calendar"},
    {"calendar.badge.plus", "appointment-new"},
    {"chart.bar", "x-office-spreadsheet"},
    {"checkmark", "object-select"},
    {"checkmark.circle", "emblem-ok"},
    {"chevron.down", "pan-down"},
    {"chevron.left", "go-previous"},
    {"chevron.right", "go-next"},
    {"chevron.up", "pan-up"},
    {"clock.badge.checkmark.fill", "alarm"},
    {"command", "preferences-desktop-keyboard-shortcuts"},
    {"desktopcomputer", "computer"},
    {"dial.medium.fill", "power-profile-balanced"},
    {"display", "video-display"},
    {"doc.badge.plus", "document-new"},
    {"doc.plaintext", "text-x-generic"},
    {"doc.richtext", "x-office-document"},
    {"doc.text", "text-x-generic"},
    {"doc.text.fill", "text-x-generic"},
    {"doc.text.magnifyingglass", "document-print-preview"},
    {"ellipsis", "view-more-horizontal"},
    {"ellipsis.circle", "view-more-horizontal"},
    {"envelope", "mail-unread"},
    {"envelope.fill", "mail-unread"},
    {"eye.slash", "view-conceal"},
    {"flag", "emoji-flags"},
    {"folder", "folder"},
    {"folder.badge.gearshape", "folder-open"},
    {"folder.badge.plus", "folder-new"},
    {"folder.fill", "folder"},
    {"gear", "emblem-system"},
    {"gearshape", "emblem-system"},
    {"gearshape.fill", "emblem-system"},
    {"globe", "web-browser"},
    {"globe.asia.australia", "web-browser"},
    {"gobackward.15", "media-seek-backward"},
    {"goforward.15", "media-seek-forward"},
    {"hare.fill", "power-profile-performance"},
    {"headphones", "audio-headphones"},
    {"house", "go-home"},
    {"info.circle", "dialog-information"},
    {"info.circle.fill", "dialog-information"},
    {"internaldrive", "drive-harddisk"},
    {"italic", "format-text-italic"},
    {"key.fill", "dialog-password"},
    {"keyboard", "input-keyboard"},
    {"laptopcomputer", "computer"},
    {"lightbulb", "dialog-information"},
    {"lightbulb.fill", "dialog-information"},
    {"line.3.horizontal", "open-menu"},
    {"line.3.horizontal.decrease", "view-sort-descending"},
    {"link", "insert-link"},
    {"list.bullet", "view-list-bullet"},
    {"list.number", "view-list-ordered"},
    {"lock.fill", "changes-prevent"},
    {"lock.shield.fill", "security-high"},
    {"magnifyingglass", "edit-find"},
    {"memorychip", "media-flash"},
    {"mic", "audio-input-microphone"},
    {"mic.fill", "audio-input-microphone"},
    {"mic.slash", "microphone-disabled"},
    {"minus", "list-remove"},
    {"moon.fill", "weather-clear-night"},
    {"note.text", "accessories-text-editor"},
    {"paperplane.fill", "mail-send"},
    {"pause.fill", "media-playback-pause"},
    {"pencil", "document-edit"},
    {"person.2", "system-users"},
    {"person.2.fill", "system-users"},
    {"person.2.slash", "system-users"},
    {"person.crop.circle", "avatar-default"},
    {"person.fill", "avatar-default"},
    {"phone", "phone"},
    {"phone.fill", "call-start"},
    {"photo", "image-x-generic"},
    {"pin", "view-pin"},
    {"play.fill", "media-playback-start"},
    {"plus", "list-add"},
    {"point.3.connected.trianglepath.dotted", "network-workgroup"},
    {"power", "system-shutdown"},
    {"printer", "printer"},
    {"puzzlepiece.extension", "application-x-addon"},
    {"questionmark.circle.fill", "dialog-question"},
    {"record.circle", "media-record"},
    {"record.circle.fill", "media-record"},
    {"scale.3d", "preferences-system-privacy"},
    {"sidebar.left", "sidebar-show"},
    {"sparkle", "starred"},
    {"speaker.slash", "audio-volume-muted"},
    {"speaker.wave.2", "audio-volume-medium"},
    {"square.and.arrow.down", "document-save"},
    {"square.and.pencil", "document-edit"},
    {"square.grid.2x2", "view-grid"},
    {"square.on.square", "edit-copy"},
    {"square.stack", "view-paged"},
    {"star", "starred"},
    {"star.fill", "starred"},
    {"stop.fill", "media-playback-stop"},
    {"sun.max.fill", "weather-clear"},
    {"terminal", "utilities-terminal"},
    {"text.alignleft", "format-justify-left"},
    {"text.quote", "insert-text"},
    {"trash", "user-trash"},
    {"video.fill", "camera-video"},
    {"wave.3.right", "audio-volume-high"},
    {"waveform.and.doc", "audio-x-generic"},
    {"wind", "weather-windy"},
    {"xmark", "window-close"},
    {"xmark.circle", "process-stop"},
    {"xmark.circle.fill", "process-stop"},
}};

// Pairs compare by symbol first, byte by byte, so a name comes before its longer forms: "bolt",
// then "bolt.fill". A new entry in the wrong place stops the build instead of making lookups miss.
// So does an array size left too large, because the empty pairs it adds at the end sort before
// everything else.
static_assert(std::is_sorted(table.begin(), table.end()), "the table is searched by halving");

// Gives the table entry whose symbol matches exactly, or null. The pointer leads into the constant
// table, so it stays valid after the call.
const std::pair<std::string_view, std::string_view>* entryOf(const QString& symbol)
{
    // Held in a variable because `wanted` only points at its bytes; a temporary would be gone
    // before the search.
    const QByteArray key = symbol.toUtf8();
    const std::string_view wanted(key.constData(), static_cast<size_t>(key.size()));
    // Finds the first entry not less than the wanted name, which need not be the name itself.
    // "bell.slash" finds its own entry, while "belt" passes "bell" and "bell.slash" and stops at
    // "bluetooth".
    const auto found = std::lower_bound(table.begin(), table.end(), wanted,
        [](const auto& entry, std::string_view name) { return entry.first < name; });
    // The end is tested first, since a name after the last entry leaves nothing to read. The
    // equality test then rejects a mere neighbour such as "bluetooth" for "belt".
    return found != table.end() && found->first == wanted ? &*found : nullptr;
}

// The theme's symbolic icons by file name, found once in the data folders.
const QHash<QString, QString>& themeFiles()
{
    // The first call walks the folders, and the language lets only one thread do so while others
    // wait. Icons installed later are not seen until the program restarts.
    static const QHash<QString, QString> files = [] {
        QHash<QString, QString> found;
        // Lists every data folder that has this directory, in order of preference, with the user's
        // own before the system's. With none found the hash stays empty, and every file lookup
        // gives an empty path.
        const QStringList roots = QStandardPaths::locateAll(
            QStandardPaths::GenericDataLocation, QStringLiteral("icons/Adwaita/scalable"), QStandardPaths::LocateDirectory);
        for (const QString& root : roots) {
            // Subfolders are searched as well, because the icons may be sorted into groups; linked
            // folders are not followed.
            QDirIterator it(root, {QStringLiteral("*-symbolic.svg")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                // The first data folder wins, as for any XDG lookup.
                const QString name = it.fileInfo().completeBaseName();
                // The key is the file name without ".svg", such as "user-trash-symbolic", which is
                // the form themeIconName builds. If two subfolders of one root hold the same name,
                // the one met first stays.
                if (!found.contains(name))
                    found.insert(name, it.filePath());
            }
        }
        return found;
    }();
    return files;
}

} // namespace

QString themeIconName(const QString& symbol)
{
    const auto* entry = entryOf(symbol);
    if (!entry)
        return {};
    // The length is passed because a string_view does not promise a closing zero. "trash" becomes
    // "user-trash-symbolic".
    return QString::fromLatin1(entry->second.data(), static_cast<qsizetype>(entry->second.size()))
        + QStringLiteral("-symbolic");
}

QString themeIconFile(const QString& symbol)
{
    const QString icon = themeIconName(symbol);
    // A symbol outside the table returns before themeFiles is called, so it never sets off the
    // folder walk. For a known symbol whose icon is not installed, value() gives an empty string,
    // so both cases look the same to the caller.
    return icon.isEmpty() ? QString() : themeFiles().value(icon);
}

// Lists the symbols in table order, not the icons they map to. Several share one icon, as "bolt"
// and "bolt.fill" do, and being listed does not mean that the file is installed.
QStringList themedSymbolNames()
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(table.size()));
    for (const auto& [symbol, icon] : table)
        names.append(QString::fromLatin1(symbol.data(), static_cast<qsizetype>(symbol.size())));
    return names;
}

} // namespace vondrel
