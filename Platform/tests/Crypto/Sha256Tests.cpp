#include "Platform/Crypto/Sha256.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(sha256(input)[0], std::stoi(std::string(digest.substr(0, 2)), nullptr, 16));
    }
}
