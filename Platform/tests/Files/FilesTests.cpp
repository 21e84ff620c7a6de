/*
 * Checks replacing a file in one step, and the folders a program keeps its data in, against real
 * files in a scratch folder. Tests write through writeFileAtomically, or through ReplacementFile
 * when they must choose how the temporary is kept, then read the file back and count what lies
 * beside it. A replacement is written, optionally given permissions, then committed; without the
 * commit the old file stays. AtomicFile and Folders are two names for one fixture, which gives
 * each test a folder of its own. A forked child plays the writer that dies.
 */
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"
#include "Platform/Files/ReplacementFile.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class TempFolder : public testing::Test {
protected:
    // Counts what lies directly in root, hidden names included, so a leftover temporary shows up
    // as one entry too many. Subfolders count as one.
    size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(root), {})); }

    // Must stay declared before root, which is initialised from its path.
    platform::testsupport::TemporaryFolder scratch;
    fs::path root = scratch.path();
};

using platform::testsupport::ScopedEnvironment;

} // namespace

using AtomicFile = TempFolder;
using Folders = TempFolder;

namespace {

using Temporary = ReplacementFile::Temporary;

// Both ways of keeping the data until it is put in place: every file system
// gets one of them.
const Temporary temporaries[] = {Temporary::unnamed, Temporary::named};

// Serves both as the trace label and as a folder name, which keeps the two rounds of a test apart
// on disk.
std::string describe(Temporary temporary) { return temporary == Temporary::unnamed ? "unnamed" : "named"; }

// writeFileAtomically with the temporary file chosen.
void replace(const fs::path& path, std::string_view contents, Temporary temporary)
{
    // The destructor runs after commit here; if write or commit throws, it is what clears the
    // temporary away.
    ReplacementFile file(path, temporary);
    file.write(contents);
    file.commit();
}

// One hour is well past the few minutes after which a leftover temporary counts as abandoned.
void makeOld(const fs::path& path) { fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1)); }

} // namespace

TEST_F(AtomicFile, ReplacesContentsAndCreatesTheFolder)
{
    const fs::path file = root / "nested" / "library.json";
    writeFileAtomically(file, std::string_view("first"));
    writeFileAtomically(file, std::string_view("second, longer"));
    EXPECT_EQ(readFile(file), "second, longer");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "nested"), {}), 1); // no temporary left
    EXPECT_THROW(readFile(root / "missing"), FileError);
}

TEST_F(AtomicFile, ReplacesFilesOfAnyNameTheFileSystemTakesAndKeepsTheirPermissions)
{
    for (const Temporary temporary : temporaries) {
        SCOPED_TRACE(describe(temporary));
        const fs::path folder = root / describe(temporary);
        // 250 letters and the 5 of ".json" leave no room for even one more byte, so a temporary
        // named by adding to this name could not be created.
        const fs::path file = folder / (std::string(250, 'n') + ".json"); // 255 bytes, the most a name may have
        replace(file, "first", temporary);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
        // A mode other than the 0644 a new file gets, so the check after the second write can tell
        // kept permissions from default ones.
        fs::permissions(file, fs::perms(0600));
        replace(file, "second", temporary);
        EXPECT_EQ(readFile(file), "second");
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
    }
}

TEST_F(AtomicFile, ChosenPermissionsReplaceThoseOfTheOldFile)
{
    for (const Temporary temporary : temporaries) {
        SCOPED_TRACE(describe(temporary));
        const fs::path file = root / describe(temporary) / "program";
        // The second pass finds a 0755 file from the first and must end at 0600, so the chosen
        // mode has to win over the one that would otherwise be carried over.
        for (const unsigned mode : {0755u, 0600u}) {
            ReplacementFile replacement(file, temporary);
            replacement.write("#!/bin/sh\n");
            replacement.setPermissions(mode);
            replacement.commit();
            EXPECT_EQ(fs::status(file).permissions(), fs::perms(mode));
        }
    }
}

TEST_F(AtomicFile, AFailedOrAbandonedWriteLeavesTheOldFileWholeAndNoTemporary)
{
    const fs::path file = root / "library.json";
    writeFileAtomically(file, std::string_view("old contents"));
    for (const Temporary temporary : temporaries) {
        SCOPED_TRACE(describe(temporary));
        {
            ReplacementFile replacement(file, temporary);
            replacement.write("new contents");
            // The callable given to commit stands in for the step that puts the data in place. Its
            // exception has to come out of commit unchanged in type, with the destination
            // untouched.
            EXPECT_THROW(replacement.commit([](const fs::path&, const fs::path& to) { throw FileError(to, "simulated rename failure"); }),
                FileError);
        }
        {
            // Leaves scope without a commit, so its destructor alone has to discard the data.
            ReplacementFile dropped(file, temporary);
            dropped.write("never committed");
        }
        EXPECT_EQ(readFile(file), "old contents");
        EXPECT_EQ(entries(), 1u);
    }
}

TEST_F(AtomicFile, AWriterKilledMidWriteLeavesTheOldFileWholeAndNothingForLong)
{
    const fs::path file = root / "library.json";
    const std::string old(1000, 'o');
    writeFileAtomically(file, old);

    for (const Temporary temporary : temporaries) {
        // Asking for an unnamed file may still give a named one, so a throwaway object is asked
        // where its data lives: a path directly in root means a visible temporary. It is destroyed
        // at the end of this statement, before the fork.
        SCOPED_TRACE(describe(temporary));
        // Unnamed files where this file system has them.
        const bool named = ReplacementFile(file, temporary).path().parent_path() == root;
        // The child reports over this pipe that its data is written; without it the parent could
        // kill too early and test nothing.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Stop the writer once its data is written, before it is in place, then die there.
            ReplacementFile replacement(file, temporary);
            // 1 << 20 is 1,048,576 bytes against 1,000 in the old file, so a partly replaced file
            // could not pass for the old one.
            replacement.write(std::string(1 << 20, 'n'));
            replacement.commit([&](const fs::path&, const fs::path&) {
                char byte = 1;
                (void)!::write(ready[1], &byte, 1);
                ::pause();
            });
            ::_exit(0);
        }
        char byte;
        // Blocks until the child is inside the commit step, so the kill lands while it pauses
        // there.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);

        // Death by signal shows the child never got as far as _exit(0), which would mean the
        // commit had returned.
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(readFile(file), old);
        if (!named) {
            EXPECT_EQ(entries(), 1u) << "an unnamed file goes with its writer";
            continue;
        }
        // A hidden file stays until it is a few minutes old, then the next
        // write into the folder removes it.
        ASSERT_EQ(entries(), 2u);
        // The leftover is still young, so this write must spare it: library.json, the leftover and
        // other.json make three.
        writeFileAtomically(root / "other.json", "x");
        EXPECT_EQ(entries(), 3u);
        // Ageing everything lets the next write remove the leftover, and also shows that old files
        // with ordinary names stay, which leaves two.
        for (const auto& entry : fs::directory_iterator(root))
            makeOld(entry.path());
        writeFileAtomically(root / "other.json", "y");
        EXPECT_EQ(entries(), 2u);
        EXPECT_EQ(readFile(file), old);
        // Brings the folder back to library.json alone, the count the next round starts from.
        fs::remove(root / "other.json");
    }
}

TEST_F(AtomicFile, RemovesOnlyTheTemporariesOfWritersThatDied)
{
    // One thing found in the folder before a save, and whether that save should take it away.
    struct Entry {
        std::string name;
        enum {
            file,
            folder,
            link
        } kind;
        bool old;
        bool locked;
        bool removed;
    };
    // A leftover goes when it is a plain file, old, not locked, and named with a known prefix and
    // six letters or digits. The rows after the first two each break one of these: "abc" is too
    // short, "abcdef.bak" runs on, "abc-ef" holds a hyphen, and one name lacks the leading dot.
    const Entry cases[] = {
        {".vondrel-tmp-a1B2c3", Entry::file, true, false, true},
        {".library.json.tmp-Zz9yX8", Entry::file, true, false, true}, // what earlier versions left beside it
        {".vondrel-tmp-d4E5f6", Entry::file, false, false, false},    // a writer may be at it
        {".vondrel-tmp-g7H8i9", Entry::file, true, true, false},      // a writer holds it
        {".other.json.tmp-j1K2l3", Entry::file, true, false, false},  // beside another file
        {".vondrel-tmp-abc", Entry::file, true, false, false},
        {".vondrel-tmp-abcdef.bak", Entry::file, true, false, false},
        {"vondrel-tmp-abcdef", Entry::file, true, false, false},
        {".vondrel-tmp-abc-ef", Entry::file, true, false, false},
        {".vondrel-tmp-m4N5o6", Entry::folder, true, false, false},
        {".vondrel-tmp-p7Q8r9", Entry::link, true, false, false},
    };
    std::vector<int> locks;
    for (const auto& entry : cases) {
        const fs::path path = root / entry.name;
        if (entry.kind == Entry::folder) {
            fs::create_directory(path);
        } else if (entry.kind == Entry::link) {
            writeFileAtomically(root / "target", "someone's file");
            makeOld(root / "target");
            fs::create_symlink("target", path);
        } else {
            writeFileAtomically(path, "left");
        }
        if (entry.old)
            makeOld(path);
        if (entry.locked) {
            // flock belongs to the open file, so this descriptor also holds off a sweep made by
            // the same process. The lock is taken before the next entry is written, because a
            // later write into root can already sweep old temporaries.
            locks.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }

    // The name matters: leftovers with ".library.json.tmp-" belong to this file, those with
    // ".other.json.tmp-" do not.
    writeFileAtomically(root / "library.json", "saved");
    // symlink_status looks at the link itself, so a removed link is noticed even while its target
    // exists. An entry must exist exactly when it is not marked as removed.
    for (const auto& entry : cases)
        EXPECT_NE(fs::exists(fs::symlink_status(root / entry.name)), entry.removed) << entry.name;
    EXPECT_EQ(readFile(root / "target"), "someone's file");
    for (int fd : locks)
        ::close(fd);
}

TEST_F(Folders, FollowTheXdgVariablesAndAreCreatedOnFirstUse)
{
    ScopedEnvironment data("XDG_DATA_HOME", (root / "data").string());
    ScopedEnvironment cache("XDG_CACHE_HOME", (root / "cache").string());
    ScopedEnvironment home("HOME", (root / "home").string());
    // A relative path does not count as a setting, so the documents folder falls back to the one
    // under HOME.
    ScopedEnvironment docs("XDG_DOCUMENTS_DIR", "relative/ignored");

    EXPECT_EQ(applicationSupportDirectory(), root / "data");
    EXPECT_EQ(vondrelSupportDirectory(), root / "data" / "Vondrel");
    EXPECT_EQ(cachesDirectory(), root / "cache");
    EXPECT_EQ(documentsDirectory(), root / "home" / "Documents");
    // None of these existed before the calls above, so asking for a folder is what creates it.
    for (const auto& folder : {root / "data" / "Vondrel", root / "cache", root / "home" / "Documents"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
}
