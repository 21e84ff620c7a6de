#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class TempFolder : public testing::Test {
protected:
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(root), {})); }

    platform::testsupport::TemporaryFolder scratch;
    fs::path root = scratch.path();
};

using platform::testsupport::ScopedEnvironment;

} // namespace

using AtomicFile = TempFolder;
using Folders = TempFolder;

TEST_F(AtomicFile, ReplacesContentsAndCreatesTheFolder)
{
    const fs::path file = root / "nested" / "library.json";
    writeFileAtomically(file, std::string_view("first"));
    writeFileAtomically(file, std::string_view("second, longer"));
    EXPECT_EQ(readFile(file), "second, longer");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "nested"), {}), 1); // no temporary left
    EXPECT_THROW(readFile(root / "missing"), FileError);
}

TEST_F(AtomicFile, AFailedRenameLeavesTheOldFileWholeAndNoTemporary)
{
    const fs::path file = root / "library.json";
    writeFileAtomically(file, std::string_view("old contents"));
    EXPECT_THROW(detail::writeFileAtomically(file, "new contents",
                                             [](const fs::path&, const fs::path& to) {
                                                 throw FileError(to, "simulated rename failure");
                                             }),
                 FileError);
    EXPECT_EQ(readFile(file), "old contents");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFile, AWriterKilledMidWriteLeavesTheOldFileWhole)
{
    const fs::path file = root / "library.json";
    const std::string old(1000, 'o');
    writeFileAtomically(file, old);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stop the writer between write and rename, then die there.
        detail::writeFileAtomically(file, std::string(1 << 20, 'n'), [&](const fs::path&, const fs::path&) {
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            ::pause();
        });
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(file), old);
}

TEST_F(Folders, FollowTheXdgVariablesAndAreCreatedOnFirstUse)
{
    ScopedEnvironment data("XDG_DATA_HOME", (root / "data").string());
    ScopedEnvironment cache("XDG_CACHE_HOME", (root / "cache").string());
    ScopedEnvironment home("HOME", (root / "home").string());
    ScopedEnvironment docs("XDG_DOCUMENTS_DIR", "relative/ignored");

    EXPECT_EQ(applicationSupportDirectory(), root / "data");
    EXPECT_EQ(vondrelSupportDirectory(), root / "data" / "Vondrel");
    EXPECT_EQ(cachesDirectory(), root / "cache");
    EXPECT_EQ(documentsDirectory(), root / "home" / "Documents");
    for (const auto& folder : {root / "data" / "Vondrel", root / "cache", root / "home" / "Documents"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
}
