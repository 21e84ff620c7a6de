/*
 * Tests reading ZIP archives: listing, contents, the judgement of entry names, and errors for
 * broken files. Tests that need a well-formed archive write it with ZipWriter into the fixture's
 * temporary folder and open it again with ZipArchive. The name rules are checked on entries built
 * by hand, without an archive.
 */
#include "Platform/Archive/ArchiveError.h"
#include "Platform/Archive/Testing/ZipWriter.h"
#include "Platform/Archive/ZipArchive.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace platform;
namespace fs = std::filesystem;
using Kind = ZipEntry::Kind;

namespace {

// Bytes that vary but depend only on the position, so each run sees the same data. They range from
// 0 to 250 and include NULs, which catches code that treats contents as C strings.
std::string payload(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) % 251);
    return bytes;
}

class ZipArchiveTest : public testing::Test {
protected:
    testsupport::TemporaryFolder folder;
    // Declared after `folder` because its initialiser uses it, and members are initialised in
    // declaration order.
    fs::path archive = folder / "release.zip";
};

} // namespace

TEST_F(ZipArchiveTest, ListsEntriesInArchiveOrderWithTheirKindsAndReadsThem)
{
    const std::string big = payload(300'000);
    testsupport::ZipWriter(archive)
        .folder("build/")
        .file("build/bin/llama-server", "#!/bin/sh\n", 0755)
        .symbolicLink("build/bin/libllama.so", "libllama.so.1")
        .file("build/bin/libllama.so.1", big)
        .file("README.md", "")
        .close();

    const ZipArchive zip(archive);
    // Each row is index, name, kind and size. The link's size is the length of its target:
    // "libllama.so.1" has 13 characters.
    const std::vector<ZipEntry> expected = {
        {0, "build/", Kind::directory, 0},
        {1, "build/bin/llama-server", Kind::file, 10},
        {2, "build/bin/libllama.so", Kind::symbolicLink, 13},
        {3, "build/bin/libllama.so.1", Kind::file, 300'000},
        {4, "README.md", Kind::file, 0},
    };
    EXPECT_EQ(zip.entries(), expected);
    EXPECT_EQ(zip.contents(zip.entries()[1]), "#!/bin/sh\n");
    EXPECT_EQ(zip.contents(zip.entries()[2]), "libllama.so.1") << "a link's content is its target";
    // A plain comparison, so that a failure does not print 300,000 bytes as EXPECT_EQ would.
    EXPECT_TRUE(zip.contents(zip.entries()[3]) == big);
    EXPECT_EQ(zip.contents(zip.entries()[4]), "");

    size_t pieces = 0;
    zip.read(zip.entries()[3], [&](std::string_view) { ++pieces; });
    EXPECT_GT(pieces, 1u) << "large entries arrive in pieces";
}

TEST_F(ZipArchiveTest, NamesThatCouldLeaveTheirFolderAreNotSafe)
{
    // Only the name and the kind vary. "..file" passes because just a whole component of ".." is
    // refused, and a trailing slash is accepted for a directory but not for a file. Empty
    // components, "." and backslashes are refused too.
    const std::pair<ZipEntry, bool> cases[] = {
        {{0, "llama-server", Kind::file, 0}, true},
        {{0, "build/bin/llama-server", Kind::file, 0}, true},
        {{0, "build/bin/", Kind::directory, 0}, true},
        {{0, "..file", Kind::file, 0}, true},
        {{0, "", Kind::file, 0}, false},
        {{0, "/tmp/x", Kind::file, 0}, false},
        {{0, "../x", Kind::file, 0}, false},
        {{0, "bin/../../x", Kind::file, 0}, false},
        {{0, "bin/..", Kind::file, 0}, false},
        {{0, "./x", Kind::file, 0}, false},
        {{0, "bin//x", Kind::file, 0}, false},
        {{0, "bin/x/", Kind::file, 0}, false},
        {{0, "..\\x", Kind::file, 0}, false},
    };
    for (const auto& [entry, safe] : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.hasSafeName(), safe);
    }
    const ZipEntry nested{0, "build/bin/llama-server", Kind::file, 0};
    EXPECT_EQ(nested.folder(), "build/bin");
    EXPECT_EQ(nested.fileName(), "llama-server");
    const ZipEntry top{0, "llama-server", Kind::file, 0};
    EXPECT_EQ(top.folder(), "");
    EXPECT_EQ(top.fileName(), "llama-server");
}

TEST_F(ZipArchiveTest, HostileNamesAreListedAsStoredForTheCallerToRefuse)
{
    testsupport::ZipWriter(archive).file("../x", "up").file("/tmp/x", "absolute").close();
    const ZipArchive zip(archive);
    // An ASSERT, because the lines below index the entries and must not run with fewer than two.
    ASSERT_EQ(zip.entries().size(), 2u);
    EXPECT_EQ(zip.entries()[0].name, "../x");
    EXPECT_EQ(zip.entries()[1].name, "/tmp/x");
    EXPECT_FALSE(zip.entries()[0].hasSafeName());
    EXPECT_FALSE(zip.entries()[1].hasSafeName());
}

TEST_F(ZipArchiveTest, FilesThatAreNoSoundArchiveAreErrors)
{
    writeFileAtomically(folder / "page.zip", std::string_view("<html>Not Found</html>"));
    EXPECT_THROW(ZipArchive(folder / "page.zip"), ArchiveError);
    EXPECT_THROW(ZipArchive(folder / "missing.zip"), ArchiveError);

    testsupport::ZipWriter(archive).file("llama-server", payload(100'000)).close();
    const std::string whole = readFile(archive);
    // A ZIP file keeps its central directory at the end, so the first half alone has none and the
    // constructor already throws.
    writeFileAtomically(folder / "truncated.zip", std::string_view(whole).substr(0, whole.size() / 2));
    EXPECT_THROW(ZipArchive(folder / "truncated.zip"), ArchiveError);

    // The directory is intact but the data is not: reading finds it out.
    std::string damaged = whole;
    // Inverting the bits guarantees that each of the 100 bytes changes. The range lies past the
    // entry's short header and well before the directory, so only the entry's data is hit.
    for (size_t i = 1000; i < 1100; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    writeFileAtomically(folder / "damaged.zip", damaged);
    const ZipArchive zip(folder / "damaged.zip");
    ASSERT_EQ(zip.entries().size(), 1u);
    EXPECT_THROW(zip.contents(zip.entries()[0]), ArchiveError);
}
