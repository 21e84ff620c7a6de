/*
 * Checks how the MCP server's script path is chosen, judged and turned into the texts a user
 * copies: a JSON configuration and two shell commands. The path comes from the settings store or a
 * default below home, and each check builds an MCPSetup for it. The commands are not compared as
 * text: FakeClients runs them through a real shell with fake programs first on PATH and returns
 * the arguments that arrived, so any quoting passes as long as the path comes through whole and
 * nothing else runs.
 */
#include "VondrelMac/Settings/MCPSetup.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Json.h"
#include "VondrelCore/Settings/SettingsStore.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vondrel;
namespace fs = std::filesystem;

namespace {

// `node` and `claude` stand-ins that write each argument they were given,
// NUL-terminated, to a file of their own name.
class FakeClients {
public:
    FakeClients()
    {
        fs::create_directories(folder / "bin");
        for (const char* name : {"node", "claude"}) {
            const fs::path script = folder / "bin" / name;
            // printf repeats its format for each argument, and a NUL cannot occur inside one, so
            // spaces, quotes and line breaks in a path survive the file.
            std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$ARGS_DIR/" << name << "\"\n";
            fs::permissions(script, fs::perms::owner_all);
        }
        fs::create_directories(folder / "cwd");
    }

    // Runs `command` through /bin/sh with `home` as HOME; the arguments the
    // fake named `name` received.
    std::vector<std::string> run(const std::string& command, const std::string& home, const char* name)
    {
        // Without this, a command that never reached the fake would be judged by the arguments of
        // an earlier run. Now it gives an empty list.
        fs::remove(folder / name);
        QProcess shell;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home));
        // The fakes' folder comes first so that they win over installed programs of the same
        // names. The system folders stay, so an injected touch would really leave its marker.
        environment.insert("PATH", QString::fromStdString((folder / "bin").string()) + ":/usr/bin:/bin");
        environment.insert("ARGS_DIR", QString::fromStdString(folder.path().string()));
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(QString::fromStdString((folder / "cwd").string()));
        shell.start("/bin/sh", {"-c", QString::fromStdString(command)});
        EXPECT_TRUE(shell.waitForFinished(10000));
        std::ifstream in(folder / name, std::ios::binary);
        std::vector<std::string> arguments;
        // Each argument ends with a NUL, so the last one is followed by no extra empty entry.
        for (std::string argument; std::getline(in, argument, '\0');)
            arguments.push_back(argument);
        return arguments;
    }

    // An injected touch would write into the shell's working folder; the folder above it is looked
    // at as well.
    bool markerMade() const { return fs::exists(folder / "cwd" / "marker") || fs::exists(folder / "marker"); }

    platform::TemporaryFolder folder;
};

} // namespace

TEST(MCPSetup, TheScriptIsTheSettingElseTheDefaultAndReadyOnlyForARegularFile)
{
    platform::TemporaryFolder scratch;
    SettingsStore settings(scratch / "settings.conf");
    const std::string home = (scratch / "home").string();
    const fs::path fallback = scratch / "home" / "Developer/audio/vondrel-mcp/dist/index.js";

    EXPECT_EQ(MCPSetup(settings, home).serverScriptPath(), fallback.string());
    EXPECT_EQ(MCPSetup(settings, home).status(), MCPSetup::Status::notFound);
    // A path below home is shown with a ~; the missing.js path at the end lies outside home and is
    // shown in full.
    EXPECT_EQ(MCPSetup(settings, home).statusText(), "Server not found: ~/Developer/audio/vondrel-mcp/dist/index.js");
    fs::create_directories(fallback.parent_path());
    // An empty file is enough: the status depends on there being a regular file, not on its
    // content.
    platform::writeFileAtomically(fallback, "");
    EXPECT_EQ(MCPSetup(settings, home).status(), MCPSetup::Status::ready);
    EXPECT_EQ(MCPSetup(settings, home).statusText(), "Ready to connect");

    settings.setString("vondrel.mcpServerPath", "");
    EXPECT_EQ(MCPSetup(settings, home).serverScriptPath(), fallback.string()) << "an empty setting is no setting";

    const fs::path folder = scratch / "server";
    fs::create_directories(folder);
    settings.setString("vondrel.mcpServerPath", folder.string());
    // The setting wins even when it names something that cannot be run. Only the status changes;
    // there is no fall back to the default file, which exists by now.
    EXPECT_EQ(MCPSetup(settings, home).serverScriptPath(), folder.string());
    EXPECT_EQ(MCPSetup(settings, home).status(), MCPSetup::Status::notFound) << "a folder is no script";
    settings.setString("vondrel.mcpServerPath", (folder / "missing.js").string());
    EXPECT_EQ(MCPSetup(settings, home).status(), MCPSetup::Status::notFound);
    EXPECT_EQ(MCPSetup(settings, home).statusText(), "Server not found: " + (folder / "missing.js").string());
}

TEST(MCPSetup, TheDesktopConfigurationOfAnOrdinaryPathIsTheEightLineLayout)
{
    platform::TemporaryFolder scratch;
    SettingsStore settings(scratch / "settings.conf");
    const std::string path = "/opt/mcp/dist/index.js";
    settings.setString("vondrel.mcpServerPath", path);
    const auto config = MCPSetup(settings, "/home/ann").desktopConfig();
    ASSERT_TRUE(config);
    EXPECT_EQ(*config,
        "{\n"
        "  \"mcpServers\": {\n"
        "    \"vondrel-meetings\": {\n"
        "      \"command\": \"node\",\n"
        "      \"args\": [\"/opt/mcp/dist/index.js\"]\n"
        "    }\n"
        "  }\n"
        "}");
    // An ordinary path goes in without any escaping, so the size is its 22 bytes plus the 101 of
    // the layout around it, 123 in all.
    EXPECT_EQ(config->size(), path.size() + 101);
}

TEST(MCPSetup, HostilePathsReachTheClientsAsOneArgumentAndRunNothing)
{
    FakeClients clients;
    platform::TemporaryFolder scratch;
    SettingsStore settings(scratch / "settings.conf");
    const std::string home = (scratch / "home").string();
    const std::string spacedHome = (scratch / "ann b").string();
    struct Case {
        std::string home;
        std::string path;
    };
    // Besides characters special to a shell or to JSON, the rows try the edges of home: a home
    // with a space in it, a sibling folder whose name merely starts with home's (home2), and home
    // itself as the path.
    const std::vector<Case> cases{
        {home, home + "/my server/index.js"},
        {home, home + "/it's/index.js"},
        {home, home + "/say \"hi\"/index.js"},
        {home, home + "/back\\slash/index.js"},
        {home, home + "/$(touch marker)/index.js"},
        {home, home + "/`touch marker`/index.js"},
        {home, home + "/a;touch marker/index.js"},
        {home, home + "/caf\u00e9/index.js"},
        {home, home + "/plain/index.js"},
        {home, "/srv/it's here/index.js"},
        {spacedHome, spacedHome + "/Developer/index.js"},
        {home, home + "2/index.js"},
        {home, home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        settings.setString("vondrel.mcpServerPath", c.path);
        const MCPSetup setup(settings, c.home);

        const auto config = setup.desktopConfig();
        ASSERT_TRUE(config);
        // Parsed instead of compared as text, so that any valid JSON escaping of quotes and
        // backslashes passes.
        const auto parsed = platform::parseJson(*config);
        EXPECT_EQ(parsed.at("mcpServers").at("vondrel-meetings").at("args").at(0).get<std::string>(), c.path);

        const auto start = setup.startCommand();
        const auto add = setup.claudeCodeCommand();
        ASSERT_TRUE(start && add);
        // The shell gets the same home as the setup, since a command that refers to home is
        // expanded from HOME.
        EXPECT_EQ(clients.run(*start, c.home, "node"), std::vector<std::string>{c.path});
        EXPECT_EQ(clients.run(*add, c.home, "claude"),
            (std::vector<std::string>{"mcp", "add", "vondrel-meetings", "--", "node", c.path}));
        EXPECT_FALSE(clients.markerMade());
    }
}

TEST(MCPSetup, PathsThatCannotBeShownAsTheyAreAreNotOffered)
{
    // A tab, a byte that is not valid UTF-8, a line break, and the control character U+0085 in its
    // UTF-8 form.
    for (const std::string& path : {std::string("/srv/a\tb/index.js"), std::string("/srv/a\xff/index.js"),
             std::string("/srv/line\nbreak/index.js"), std::string("/srv/\xc2\x85/index.js")}) {
        const MCPSetup setup = MCPSetup::at(path, "/home/ann");
        // The test creates nothing at these paths, yet the status is unusable and not notFound:
        // the path's characters are judged ahead of the file.
        EXPECT_EQ(setup.status(), MCPSetup::Status::unusable) << path;
        EXPECT_FALSE(setup.desktopConfig());
        EXPECT_FALSE(setup.startCommand());
        EXPECT_FALSE(setup.claudeCodeCommand());
        EXPECT_EQ(setup.statusText(), "The server path cannot be used");
    }
}
