#pragma once

#include <optional>
#include <string>

namespace vondrel {

class SettingsStore;

// Where the MCP server's entry script lies and the three client set-ups
// that start it. The sheet writes and starts nothing; it shows these texts.
class MCPSetup {
public:
    enum class Status {
        ready,
        notFound,
        // Not valid UTF-8 or holding a control character: no text shown
        // could be pasted back as this path.
        unusable
    };

    // The script at "vondrel.mcpServerPath", else at
    // ~/Developer/audio/vondrel-mcp/dist/index.js under `home`.
    MCPSetup(const SettingsStore& settings, std::string home);
    // The same with the current user's home folder.
    explicit MCPSetup(const SettingsStore& settings);
    // The script at `serverScriptPath`, whatever the setting says.
    static MCPSetup at(std::string serverScriptPath, std::string home);

    const std::string& serverScriptPath() const { return serverScriptPath_; }
    // Looked at on each call: ready only for a regular file.
    Status status() const;
    // "Ready to connect", "Server not found: " and the path looked at, or
    // that the path cannot be used.
    std::string statusText() const;
    // The path with a leading home folder written "~".
    std::string displayPath() const;

    // The desktop client's configuration: eight lines, the path written by
    // the JSON writer so the text parses with the path intact.
    std::optional<std::string> desktopConfig() const;
    // "claude mcp add vondrel-meetings -- node " and the path as one shell word.
    std::optional<std::string> claudeCodeCommand() const;
    // "node " and the path as one shell word.
    std::optional<std::string> startCommand() const;

    // `path` as one word of a POSIX shell: as it is when it holds only
    // [A-Za-z0-9_@%+=:,./-], else in single quotes; a leading "~/" stays
    // outside the quotes so the shell still expands it.
    static std::string shellWord(const std::string& path);

private:
    MCPSetup(std::string home, std::string serverScriptPath, int);
    bool isUsable() const;

    std::string home_;
    std::string serverScriptPath_;
};

} // namespace vondrel
