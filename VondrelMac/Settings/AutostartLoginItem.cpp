/*
 * Keeps a desktop autostart entry on disk in step with a switch. apply compares the file with the
 * text from entryText, then writes or removes it; the two query methods read the disk again on
 * each call. The object holds only the folder and the program path, so a change made by the
 * desktop in between is seen at once.
 */
#include "VondrelMac/Settings/AutostartLoginItem.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/Folders.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <system_error>

namespace vondrel {

namespace fs = std::filesystem;

AutostartLoginItem::AutostartLoginItem(fs::path autostartFolder, std::string programPath)
    : autostartFolder_(std::move(autostartFolder))
    , programPath_(std::move(programPath))
{
}

AutostartLoginItem AutostartLoginItem::forCurrentUser()
{
    fs::path config;
    // A relative XDG_CONFIG_HOME is to be ignored, as desktops do.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && fs::path(value).is_absolute())
        config = value;
    else
        config = platform::homeDirectory() / ".config";
    return AutostartLoginItem(config / "autostart", QCoreApplication::applicationFilePath().toStdString());
}

std::string AutostartLoginItem::execArgument(const std::string& argument)
{
    // The quoting rule of Exec arguments...
    std::string quoted = "\"";
    for (const char c : argument) {
        // The path /opt/a$b 50% leaves this loop as "/opt/a\$b 50%%" and the next one as
        // "/opt/a\\$b 50%%", double quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        // A lone percent sign would start a field code such as %f in an Exec line.
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    // ...applied under the escapes of every string value, which readers undo first.
    std::string value;
    // A single backslash in the path is two after the quoting loop and four after this one.
    for (const char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

std::string AutostartLoginItem::entryText() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vondrel\n"
           "Comment=Local meeting notes\n"
           "Exec=" + execArgument(programPath_) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> AutostartLoginItem::apply(bool enabled) const
{
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link under the entry's name still
    // counts as there and is removed.
    if (!enabled) {
        // No entry (nor even a folder for one) is what off asks for.
        if (!fs::exists(fs::symlink_status(entryFile(), error)))
            return std::nullopt;
        // An entry that vanished since the check above gives false without an error, which counts
        // as success.
        if (fs::remove(entryFile(), error); error)
            return "The login item could not be removed: " + error.message();
        return std::nullopt;
    }
    // An entry with an empty or relative Exec would start nothing, or something else.
    if (!fs::path(programPath_).is_absolute())
        return "The login item could not be written: the program's own path is unknown";
    const std::string text = entryText();
    try {
        // An entry to which the desktop added "Hidden=true" differs from our text, so apply(true)
        // overwrites it and switches it on again. Callers that want to respect the desktop's
        // choice must ask isTurnedOffByDesktop first.
        if (fs::is_regular_file(entryFile(), error) && platform::readFile(entryFile()) == text)
            return std::nullopt;
        fs::create_directories(autostartFolder_);
        platform::writeFileAtomically(entryFile(), text);
    } catch (const std::exception& failure) {
        return std::string("The login item could not be written: ") + failure.what();
    }
    return std::nullopt;
}

bool AutostartLoginItem::isPresent() const
{
    std::error_code error;
    return fs::is_regular_file(entryFile(), error) && !isTurnedOffByDesktop();
}

bool AutostartLoginItem::isTurnedOffByDesktop() const
{
    std::error_code error;
    if (!fs::is_regular_file(entryFile(), error))
        return false;
    std::string text;
    try {
        text = platform::readFile(entryFile());
    } catch (const std::exception&) {
        // An unreadable entry counts as not turned off, so isPresent still reports it.
        return false;
    }
    bool inEntry = false;
    size_t start = 0;
    // The last line needs no line end: for "a\nb" the starts are 0 and 2, then end is 3, start
    // becomes 4 and the loop stops.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        // A header turns the flag on or off, so the same keys in another group are ignored.
        if (line.starts_with('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false"))
            return true;
    }
    return false;
}

} // namespace vondrel
