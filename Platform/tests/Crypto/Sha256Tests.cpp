/*
 * Holds the hash functions to fixed digests and to each other, and random tokens to their form.
 * Strings are checked against known hexadecimal digests; files written into a temporary folder are
 * then checked against the in-memory functions, so the file test rests on the string test. Paths
 * without readable contents must throw FileError.
 */
#include "Platform/Crypto/RandomToken.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace platform;

TEST(Sha256, GivesTheStandardDigests)
{
    const std::pair<std::string, std::string_view> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Two blocks of input.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Bytes that are not text.
        {std::string("\0\xff", 2), "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
    };
    for (const auto& [input, digest] : cases) {
        SCOPED_TRACE(input.substr(0, 60));
        EXPECT_EQ(sha256Hex(input), digest);
        // The raw digest must agree with the text: for "abc" the text starts with ba, so byte 0
        // must be 186.
        EXPECT_EQ(sha256(input)[0], std::stoi(std::string(digest.substr(0, 2)), nullptr, 16));
    }
}

TEST(Sha256, FilesGiveTheDigestOfTheirContents)
{
    platform::testsupport::TemporaryFolder folder;
    // Empty, within one read, and across several reads with a short last one.
    for (const std::string& contents : {std::string(), std::string("abc"), std::string(700'001, 'z')}) {
        SCOPED_TRACE(contents.size());
        // The same path is written on each pass, so a digest of the earlier contents would fail
        // here.
        writeFileAtomically(folder / "file", contents);
        EXPECT_EQ(sha256HexOfFile(folder / "file"), sha256Hex(contents));
        EXPECT_EQ(sha256OfFile(folder / "file"), sha256(contents));
    }
    EXPECT_THROW(sha256OfFile(folder / "missing"), FileError);
    EXPECT_THROW(sha256OfFile(folder.path()), FileError) << "a folder has no contents to hash";
}

TEST(RandomToken, IsHexadecimalOfTheAskedLengthAndNeverRepeats)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string token = randomToken(32);
        // Two digits a byte: 32 asked for, 64 characters given.
        ASSERT_EQ(token.size(), 64u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        seen.insert(token);
    }
    // A set drops duplicates, so 100 entries mean that no two tokens were equal.
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(randomToken(0), "");
}
