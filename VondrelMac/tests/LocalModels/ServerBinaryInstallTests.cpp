/*
 * Installs the inference server from zip archives built in memory and served by a local release
 * server, then looks at which files land in the bin folder, with what content and permissions. An
 * install needs an archive on the release server and its SHA-256 in the settings, so a test
 * arranges both before it calls downloadServerBinary. The settings live in a map of the fixture
 * that the server consults through a callback. Temporary files are steered into a folder of the
 * fixture, where leftovers can be seen.
 */
#include "VondrelMac/tests/LocalModels/LocalModelTestSupport.h"

#include "Platform/Crypto/Sha256.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/ServerBinaryInstaller.h"
#include "VondrelMac/LocalModels/ServerError.h"

#include <random>
#include <sys/stat.h>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;
using platform::testsupport::ZipWriter;

namespace {

const std::string kArchive = "llama-b5233-bin-ubuntu-x64.zip";

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask keeps
// the permission, set-ID and sticky bits and drops the file type. If the file is missing the
// zeroed struct yields 0, which matches no expected mode.
unsigned permissions(const fs::path& file)
{
    struct stat info { };
    ::lstat(file.c_str(), &info);
    return info.st_mode & 07777;
}

class InstallTest : public testing::Test {
protected:
    LocalInferenceServer::Options options()
    {
        LocalInferenceServer::Options options;
        // Without fallbacks only the bin folder counts, so an engine installed on the test machine
        // cannot make the server look available.
        options.fallbackExecutables = {};
        // Fixed, so that the x64 archive and digest are chosen whatever machine runs the tests.
        options.machine = "x86_64";
        // Looks in the map at every call, so a test can change a setting after the server has been
        // constructed.
        options.setting = [this](std::string_view key) -> std::optional<std::string> {
            const auto it = settings.find(std::string(key));
            return it == settings.end() ? std::nullopt : std::optional(it->second);
        };
        return options;
    }

    // Serves the archive and configures its digest.
    void publish(const std::string& archive, const std::string& name = kArchive)
    {
        release.serve(name, archive);
        // The digest goes under the x64 key whatever the archive's name, so a test for another
        // processor has to set its own key.
        settings["vondrel.llamaServerDigest.x64"] = platform::sha256Hex(archive);
    }

    // What a failed install threw, as the user reads it.
    std::string installFailure(LocalInferenceServer& server)
    {
        try {
            server.downloadServerBinary();
        } catch (const std::exception& error) {
            return error.what();
        }
        // Returned only when nothing was thrown. It equals none of the expected messages, so an
        // unexpected success fails the comparison visibly.
        return "(installed)";
    }

    fs::path bin() const { return LocalInferenceServer::binDirectory(); }

    FreshDataFolder data;
    // The downloaded archive's folder lands here, so that what is left can be seen.
    platform::testsupport::TemporaryFolder temporary;
    // Stands below the temporary folder because it needs that folder's path when it is
    // initialised.
    platform::testsupport::ScopedEnvironment temporaryFolder{"TMPDIR", temporary.path().string()};
    ReleaseStandIn release;
    std::map<std::string, std::string> settings;
};

const std::string kChecksumMismatch = "Downloaded binary failed integrity check. The file may have been tampered with.";
const std::string kBinaryNotFound = "Could not find llama-server in downloaded archive.";

} // namespace

TEST_F(InstallTest, InstallsANestedServerWithTheLibrariesBesideIt)
{
    // The server is found two folders deep, and only shared libraries from that same folder go
    // with it, including versioned names such as libggml.so.1.2. The other program, the licence,
    // the library in build/lib and the .so at the root must stay out.
    publish(zipArchive([](ZipWriter& zip) {
        zip.folder("build/")
            .folder("build/bin/")
            .file("build/bin/libllama.so", "llama library", 0755)
            .file("build/bin/llama-server", "#!/bin/sh\nexit 0\n", 0700)
            .file("build/bin/libggml-base.so.1", "ggml base")
            .file("build/bin/libggml.so.1.2", "ggml")
            .file("build/bin/llama-cli", "another program", 0755)
            .file("build/bin/LICENSE", "MIT")
            .file("build/lib/libother.so", "elsewhere")
            .file("llama-server.so", "not beside it");
    }));
    LocalInferenceServer server(options());
    EXPECT_FALSE(server.serverBinaryAvailable());
    EXPECT_EQ(server.serverBinaryURL(), std::nullopt);

    server.downloadServerBinary();
    EXPECT_EQ(folderEntries(bin()), (std::vector<std::string>{"libggml-base.so.1", "libggml.so.1.2", "libllama.so", "llama-server"}));
    EXPECT_EQ(platform::readFile(bin() / "llama-server"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(platform::readFile(bin() / "libggml.so.1.2"), "ggml");
    // The archive stores 0700 for the server and 0755 for libllama.so. The installed modes are the
    // installer's own: executable for the server, plain for libraries.
    EXPECT_EQ(permissions(bin() / "llama-server"), 0755u);
    EXPECT_EQ(permissions(bin() / "libllama.so"), 0644u);
    EXPECT_TRUE(server.serverBinaryAvailable());
    EXPECT_EQ(server.serverBinaryURL(), bin() / "llama-server");
    EXPECT_EQ(release.server.requests().back().path, std::string(ReleaseStandIn::releasePath) + kArchive);
    EXPECT_EQ(folderEntries(temporary.path()), std::vector<std::string>{}) << "the archive is deleted";
    EXPECT_EQ(server.state(), ServerState::stopped());
}

TEST_F(InstallTest, AnArchiveThatIsNotTheExpectedOneInstallsNothing)
{
    const std::string archive = zipArchive([](ZipWriter& zip) { zip.file("llama-server", "#!/bin/sh\n", 0755); });
    LocalInferenceServer server(options());
    // Only a digest that was set and not met is an integrity failure.
    const std::string missing = server.missingEngineText();
    // Without a served archive the release answers 404, and without a digest the setting is left
    // out. The request count tells a refusal before the download from one after it.
    struct Case {
        const char* name;
        std::optional<std::string> served;
        std::optional<std::string> digest;
        size_t requests;
        std::string failure;
    };
    // The 404 is reported as a download error although a digest is set, so the status is judged
    // before the content. The upper-case digest names the right archive but fails, because the
    // comparison is exact and sha256Hex writes lower case. Bytes that merely begin like a zip file
    // are turned away by their digest.
    const Case cases[] = {
        {"an error page", std::nullopt, platform::sha256Hex(archive), 1,
            "Couldn't download the inference engine: the release server answered with status 404."},
        {"an upper-case digest", archive, [&] {
             std::string digest = platform::sha256Hex(archive);
             std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
             return digest;
         }(),
            1, kChecksumMismatch},
        {"another archive", "PK\x03\x04 something else", platform::sha256Hex(archive), 1, kChecksumMismatch},
        {"no digest", archive, std::nullopt, 0, missing},
        {"an empty digest", archive, "", 0, missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The release server and the settings are shared by all cases, so both are reset before
        // each one.
        release.withdraw(kArchive);
        if (c.served)
            release.serve(kArchive, *c.served);
        settings.erase("vondrel.llamaServerDigest.x64");
        if (c.digest)
            settings["vondrel.llamaServerDigest.x64"] = *c.digest;
        // The server counts requests over the whole test, so each case compares the difference.
        const size_t before = release.server.requestCount();
        EXPECT_EQ(installFailure(server), c.failure);
        EXPECT_EQ(release.server.requestCount() - before, c.requests) << "without a digest nothing is downloaded";
        EXPECT_EQ(folderEntries(bin()), std::vector<std::string>{});
        EXPECT_FALSE(server.serverBinaryAvailable());
        EXPECT_EQ(folderEntries(temporary.path()), std::vector<std::string>{});
    }
}

TEST_F(InstallTest, HostileEntriesAreNeverWritten)
{
    // Lies inside the test's own data folder, so even an installer that obeyed the absolute path
    // would write nowhere else.
    const fs::path absolute = data.folder / "absolute" / "libevil.so";
    // The link and the climbing path come before the real server, so an installer that took the
    // first entry with the right name would pick one of them. The path sub/../libsneaky.so would
    // resolve to the server's own folder but is refused for its dots alone. The good library at
    // the end shows that a refused entry is skipped and does not stop the install.
    publish(zipArchive([&](ZipWriter& zip) {
        zip.symbolicLink("link/llama-server", "/bin/sh")
            .file("../llama-server", "up", 0755)
            .file("llama-server", "#!/bin/sh\n", 0755)
            .file("../libevil.so", "up")
            .file(absolute.string(), "absolute")
            .symbolicLink("libllama.so", "/etc/passwd")
            .file("sub/../libsneaky.so", "dots")
            .file("libgood.so", "good");
    }));
    LocalInferenceServer server(options());
    server.downloadServerBinary();
    EXPECT_EQ(folderEntries(bin()), (std::vector<std::string>{"libgood.so", "llama-server"}));
    EXPECT_EQ(platform::readFile(bin() / "llama-server"), "#!/bin/sh\n") << "the first regular file under a safe name";
    EXPECT_FALSE(fs::is_symlink(bin() / "llama-server"));
    // The parent of the bin folder is where the entries starting with ../ would have landed.
    EXPECT_FALSE(fs::exists(bin().parent_path() / "libevil.so"));
    EXPECT_FALSE(fs::exists(bin().parent_path() / "llama-server"));
    EXPECT_FALSE(fs::exists(absolute));
}

TEST_F(InstallTest, AnOldExecutableIsReplaced)
{
    platform::writeFileAtomically(bin() / "llama-server", std::string_view("old build"));
    // Both the old file and the new archive entry carry 0700, so the 0755 found afterwards can
    // only come from the install.
    fs::permissions(bin() / "llama-server", fs::perms(0700));
    publish(zipArchive([](ZipWriter& zip) { zip.file("bin/llama-server", "new build", 0700); }));
    LocalInferenceServer server(options());
    EXPECT_TRUE(server.serverBinaryAvailable());
    server.downloadServerBinary();
    EXPECT_EQ(platform::readFile(bin() / "llama-server"), "new build");
    EXPECT_EQ(permissions(bin() / "llama-server"), 0755u);
}

TEST_F(InstallTest, AnArchiveWithoutAServerIsBinaryNotFound)
{
    // Data that does not compress, so that the damage falls inside it.
    std::mt19937 random(7);
    // The generator's fixed seed gives the same 100,000 bytes on every run.
    std::string noise(100'000, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    const std::string sound = zipArchive([&](ZipWriter& zip) { zip.file("llama-server", noise, 0755); });
    std::string damaged = sound;
    // Inverting a byte always changes it. Offsets 50,000 to 50,099 lie in the middle of the
    // entry's data, clear of the zip headers at either end, so the archive still opens and the
    // damage shows only when the entry is unpacked.
    for (size_t i = 50'000; i < 50'100; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    // In the last case llama-server is a folder, which must not pass for the executable.
    const std::pair<const char*, std::string> cases[] = {
        {"damaged data", damaged},
        {"not an archive", "corrupt but with a matching digest"},
        {"no server", zipArchive([](ZipWriter& zip) { zip.file("llama-cli", "x", 0755).folder("llama-server/"); })},
    };
    LocalInferenceServer server(options());
    for (const auto& [name, archive] : cases) {
        SCOPED_TRACE(name);
        // Takes the digest of the archive as it is, damage included, so the integrity check passes
        // and the unpacking has to find the problem.
        publish(archive);
        EXPECT_EQ(installFailure(server), kBinaryNotFound);
        EXPECT_EQ(folderEntries(bin()), std::vector<std::string>{});
        EXPECT_EQ(folderEntries(temporary.path()), std::vector<std::string>{});
    }
}

TEST_F(InstallTest, TheMachineChoosesTheArchive)
{
    // Both names for 64-bit ARM give arm64, and a machine that is not recognised, such as i686,
    // falls back to x64.
    const std::pair<const char*, const char*> cases[] = {
        {"x86_64", "x64"}, {"aarch64", "arm64"}, {"arm64", "arm64"}, {"i686", "x64"}, {"", "x64"}};
    for (const auto& [machine, processor] : cases)
        EXPECT_EQ(ServerBinaryInstaller::processorName(machine), processor) << machine;
    EXPECT_EQ(ServerBinaryInstaller::downloadURL("https://mirror.example/llama", "arm64"),
        "https://mirror.example/llama/b5233/llama-b5233-bin-ubuntu-arm64.zip");
    EXPECT_EQ(ServerBinaryInstaller::downloadURL(ServerBinaryInstaller::defaultReleaseURL, "x64"),
        "https://github.com/ggml-org/llama.cpp/releases/download/b5233/llama-b5233-bin-ubuntu-x64.zip");

    // An ARM machine asks for the ARM archive, with the ARM digest.
    const std::string archive = zipArchive([](ZipWriter& zip) { zip.file("llama-server", "arm build", 0755); });
    release.serve("llama-b5233-bin-ubuntu-arm64.zip", archive);
    // Only the ARM key is set in this test, so the install succeeds only if the digest is looked
    // up by processor.
    settings["vondrel.llamaServerDigest.arm64"] = platform::sha256Hex(archive);
    auto arm = options();
    arm.machine = "aarch64";
    LocalInferenceServer(arm).downloadServerBinary();
    EXPECT_EQ(platform::readFile(bin() / "llama-server"), "arm build");

    // The release location is a setting.
    platform::LoopbackServer mirror;
    // Accepts any file name below the release folder; the name actually asked for is checked from
    // the recorded request.
    mirror.get("/llama/b5233/(.+)", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(archive, "application/zip");
    });
    // The options are reused unchanged: their callback reads the map, so the second install finds
    // the new location.
    settings["vondrel.llamaServerReleaseURL"] = mirror.url("/llama");
    LocalInferenceServer(arm).downloadServerBinary();
    EXPECT_EQ(mirror.requests().back().path, "/llama/b5233/llama-b5233-bin-ubuntu-arm64.zip");
}
