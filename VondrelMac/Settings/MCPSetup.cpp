/*
 * Settles the path of a server script once, at construction, and derives a status and
 * ready-to-paste client texts from it. Each of those texts is withheld when the path fails the
 * isUsable check. A later change of the setting is seen only by a newly built object, while the
 * file itself is looked up on each status call.
 */
#include "VondrelMac/Settings/MCPSetup.h"

#include "Platform/Files/Folders.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"
#include "Platform/Values/JsonText.h"
#include "VondrelCore/Onboarding/HomeAbbreviatedPath.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vondrel {

namespace {

// Covers the range below the space, DEL (0x7f) and 0x80 to 0x9f; 0xa0, the no-break space, passes.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isPlainShellCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

} // namespace

MCPSetup::MCPSetup(const SettingsStore& settings, std::string home)
    : home_(std::move(home))
{
    const auto configured = settings.string(SettingsKeys::mcpServerPath);
    // An empty setting counts as none, so clearing it brings back the default path.
    serverScriptPath_ = configured && !configured->empty()
        ? *configured
        : (std::filesystem::path(home_) / "Developer/audio/vondrel-mcp/dist/index.js").string();
}

MCPSetup::MCPSetup(const SettingsStore& settings)
    : MCPSetup(settings, platform::homeDirectory().string())
{
}

// The int is not read; it only sets this private overload apart from the public one with two
// parameters.
MCPSetup::MCPSetup(std::string home, std::string serverScriptPath, int)
    : home_(std::move(home))
    , serverScriptPath_(std::move(serverScriptPath))
{
}

MCPSetup MCPSetup::at(std::string serverScriptPath, std::string home)
{
    return MCPSetup(std::move(home), std::move(serverScriptPath), 0);
}

bool MCPSetup::isUsable() const
{
    if (!platform::isValidUtf8(serverScriptPath_))
        return false;
    // Decoded only after the validity check. An empty path holds no control character and so is
    // usable; status then gives notFound.
    const auto points = platform::codePoints(serverScriptPath_);
    return std::none_of(points.begin(), points.end(), isControl);
}

MCPSetup::Status MCPSetup::status() const
{
    if (!isUsable())
        return Status::unusable;
    std::error_code error;
    // The error overload does not throw, so a folder that may not be searched also reads as
    // notFound.
    return std::filesystem::is_regular_file(serverScriptPath_, error) ? Status::ready : Status::notFound;
}

std::string MCPSetup::statusText() const
{
    switch (status()) {
    case Status::ready: return "Ready to connect";
    case Status::notFound: return "Server not found: " + displayPath();
    case Status::unusable: return "The server path cannot be used";
    }
    return {};
}

std::string MCPSetup::displayPath() const
{
    // A path that cannot be used is still shown, decoded lossily and without the "~" form.
    if (!isUsable())
        return platform::decodeLossy(serverScriptPath_);
    return homeAbbreviatedPath(serverScriptPath_, home_);
}

std::optional<std::string> MCPSetup::desktopConfig() const
{
    if (!isUsable())
        return std::nullopt;
    std::string text = "{\n  \"mcpServers\": {\n    \"vondrel-meetings\": {\n      \"command\": \"node\",\n      \"args\": [";
    // The full path and not displayPath, since "~" is expanded by a shell and a JSON argument
    // passes through none.
    platform::appendJsonString(text, serverScriptPath_, false);
    text += "]\n    }\n  }\n}";
    return text;
}

std::optional<std::string> MCPSetup::claudeCodeCommand() const
{
    if (!isUsable())
        return std::nullopt;
    return "claude mcp add vondrel-meetings -- node " + shellWord(displayPath());
}

std::optional<std::string> MCPSetup::startCommand() const
{
    if (!isUsable())
        return std::nullopt;
    return "node " + shellWord(displayPath());
}

std::string MCPSetup::shellWord(const std::string& path)
{
    if (path == "~")
        return path;
    const bool home = path.starts_with("~/");
    const std::string rest = home ? path.substr(2) : path;
    // all_of is true for an empty range, hence the separate test: an empty path becomes '' and
    // "~/" becomes ~/''.
    if (!rest.empty() && std::all_of(rest.begin(), rest.end(), isPlainShellCharacter))
        return path;
    std::string quoted = "'";
    for (const char c : rest) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, the quote
        // added and the word reopened: ~/it's becomes ~/'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += "'";
    return (home ? "~/" : "") + quoted;
}

} // namespace vondrel
