/*
 * Checks atomic file writing and the XDG folders with a fixture that makes and removes its own
 * temporary folder. Failures are staged through detail::writeFileAtomically, whose last argument
 * takes the place of the rename: it either throws or halts a forked child there until the parent
 * kills it. ScopedEnv points the folder functions into the scratch folder and puts the environment
 * back afterwards.
 */
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"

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
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the string must be writable and
        // root can be taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "vondrel-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // Direct children only; the nested folder of a test counts as one.
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(root), {})); }

    fs::path root;
};

// Sets an environment variable for the length of a scope. The environment belongs to the whole
// process, so the previous state has to come back before the next test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : name_(name)
    {
        // The old value is copied before setenv runs, since setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // Tells a variable that was empty, which is set to empty again, from one that was not set,
        // which is removed.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Holds the pointer alone, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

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
    // Fails after the new contents were written but before they take the old file's place, the
    // point at which a temporary exists to be cleaned up.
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
    // Waits for the child's byte, which is sent from inside the rename step, so the kill cannot
    // come before the data was written.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // Had the child passed the pause it would have exited with 0 and this would be false.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(file), old);
}

TEST_F(Folders, FollowTheXdgVariablesAndAreCreatedOnFirstUse)
{
    ScopedEnv data("XDG_DATA_HOME", (root / "data").string());
    ScopedEnv cache("XDG_CACHE_HOME", (root / "cache").string());
    ScopedEnv home("HOME", (root / "home").string());
    // Not an absolute path, so it is passed over and HOME decides the documents folder.
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "relative/ignored");

    EXPECT_EQ(applicationSupportDirectory(), root / "data");
    EXPECT_EQ(vondrelSupportDirectory(), root / "data" / "Vondrel");
    EXPECT_EQ(cachesDirectory(), root / "cache");
    EXPECT_EQ(documentsDirectory(), root / "home" / "Documents");
    for (const auto& folder : {root / "data" / "Vondrel", root / "cache", root / "home" / "Documents"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
}
