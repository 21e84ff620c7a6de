#pragma once

#include "VondrelMac/Environment/LoginItem.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vondrel {

// The desktop's autostart entry that starts the program at log-in:
// vondrel.desktop in the autostart folder, its Exec line the program's
// absolute path as one argument.
class AutostartLoginItem : public LoginItem {
public:
    AutostartLoginItem(std::filesystem::path autostartFolder, std::string programPath);
    // $XDG_CONFIG_HOME/autostart (default ~/.config/autostart) and the
    // running program.
    static AutostartLoginItem forCurrentUser();

    std::filesystem::path entryFile() const { return autostartFolder_ / "vondrel.desktop"; }
    // The entry's text as it is written.
    std::string entryText() const;
    // Brings the entry in line with `enabled`: written atomically when it is
    // missing or differs (a moved program leaves a stale Exec line), removed
    // when off. Why that failed, or nothing.
    std::optional<std::string> apply(bool enabled) const override;
    // A file (or a link to one) under the entry's name that the desktop has
    // not turned off: a folder there starts nothing.
    bool isPresent() const override;
    // The entry's group says "Hidden=true" or "X-GNOME-Autostart-enabled=false",
    // as desktops' start-up settings write when the user switches it off.
    bool isTurnedOffByDesktop() const override;

    // `argument` quoted for an Exec line: in double quotes with `"`, `` ` ``,
    // `$` and `\` escaped and "%" doubled, then escaped as every string
    // value is (backslashes doubled, line ends and tabs written \n, \t, \r).
    static std::string execArgument(const std::string& argument);

private:
    std::filesystem::path autostartFolder_;
    std::string programPath_;
};

} // namespace vondrel
