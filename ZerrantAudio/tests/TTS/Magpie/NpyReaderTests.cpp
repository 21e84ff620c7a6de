/*
 * Feeds NpyReader hand-made byte sequences and checks either the decoded array or the exact reason
 * for refusal. magpieHeader writes the dictionary text, magpieWithHeader wraps it in magic,
 * version, length and a zero payload, and magpieReasonOf turns the outcome into a string to
 * compare. Well-formed files that are then cut or altered come from npyBytes in the shared test
 * support. The last test covers damage in general: every truncation must be refused, and a random
 * changed byte may end in an array or in one kind of error.
 */
#include "MagpieTestSupport.h"

#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/NpyReader.h"

#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace zerrant;
using platform::testsupport::thrownError;
using zerrant::testsupport::MagpieTiny::npyBytes;

namespace {

// Stores the length in two bytes for version 1 and in four for other versions, so the header
// starts at byte 10 or 12. Only the lowest length byte is filled, which limits the header to 255
// characters. No padding or newline is added, unlike in npyBytes.
std::vector<uint8_t> magpieWithHeader(const std::string& magpieHeader, size_t payloadBytes, uint8_t major = 1)
{
    std::vector<uint8_t> bytes{0x93, 'N', 'U', 'M', 'P', 'Y', major, 0};
    if (major == 1) {
        bytes.push_back(static_cast<uint8_t>(magpieHeader.size()));
        bytes.push_back(0);
    } else {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(i == 0 ? magpieHeader.size() : 0));
    }
    bytes.insert(bytes.end(), magpieHeader.begin(), magpieHeader.end());
    bytes.resize(bytes.size() + payloadBytes, 0);
    return bytes;
}

// Returns a marker when parsing succeeds, so a row that should have failed shows a readable
// difference.
std::string magpieReasonOf(const std::vector<uint8_t>& bytes)
{
    const auto error = thrownError<MagpieError>([&] { NpyReader::parse(bytes, "t.npy"); });
    return error ? error->second() : std::string("(parsed)");
}

std::string magpieHeader(const std::string& descr, const std::string& shape, const char* fortran = "False")
{
    return "{'descr': '" + descr + "', 'fortran_order': " + fortran + ", 'shape': " + shape + ", }";
}

} // namespace

TEST(NpyReader, ReasonsInCheckOrder)
{
    auto magicAt5 = npyBytes({1}, std::vector<float>{1});
    magicAt5[5] = 'X';
    auto magicAt0 = npyBytes({1}, std::vector<float>{1});
    magicAt0[0] = 0;
    auto pastEnd = magpieWithHeader(magpieHeader("<f4", "(1,)"), 4);
    // Byte 8 is the low byte of the length. The header has 57 characters and the file 71 bytes, so
    // a claimed 200 reaches well past the end.
    pastEnd[8] = 200;
    auto trailing = npyBytes({2}, std::vector<float>{1, 2});
    trailing.push_back(0);
    auto nonAscii = magpieWithHeader(magpieHeader("<f4", "(1,)"), 4);
    // Byte 12 lies inside the key 'descr'. The expected reason is still the non-ASCII one, so that
    // check has to run before the keys are looked up.
    nonAscii[12] = 0xC3;
    // Most rows break one thing and keep the rest valid, so the reason belongs to that fault.
    // 4611686018427387904 is 2^62: times 4 it is 2^64, which wraps to 0 in 64 bits and would match
    // the empty payload. One row reaches this through the element count, the other through four
    // bytes per element. The Fortran row is refused although a single dimension has the same
    // layout in both orders.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } rows[] = {
        {"nine bytes", std::vector<uint8_t>{0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, 0}, "file too small"},
        {"magic 5", magicAt5, "bad magic byte 5"},
        {"magic 0", magicAt0, "bad magic byte 0"},
        {"v2 of 11 bytes", std::vector<uint8_t>{0x93, 'N', 'U', 'M', 'P', 'Y', 2, 0, 0, 0, 0}, "truncated v2 header"},
        {"version 4.0", std::vector<uint8_t>{0x93, 'N', 'U', 'M', 'P', 'Y', 4, 0, 0, 0, 0, 0}, "unsupported NPY version 4.0"},
        {"header past end", pastEnd, "header out of range"},
        {"non-ASCII", nonAscii, "non-ASCII header"},
        {"no descr", magpieWithHeader("{'shape': (1,), 'fortran_order': False}", 4), "missing header key 'descr'"},
        {"no shape", magpieWithHeader("{'descr': '<f4', 'fortran_order': False}", 4), "missing 'shape' key"},
        {"no bool", magpieWithHeader("{'descr': '<f4', 'fortran_order': 0, 'shape': (1,)}", 4), "missing bool value for 'fortran_order'"},
        {"scalar", magpieWithHeader(magpieHeader("<f4", "()"), 4), "could not parse shape ''"},
        {"big-endian", magpieWithHeader(magpieHeader(">f4", "(1,)"), 4), "unsupported dtype '>f4'"},
        {"fortran 1-D", magpieWithHeader(magpieHeader("<f4", "(3,)", "True"), 12), "Fortran-order arrays are not supported"},
        {"trailing byte", trailing, "payload size mismatch (expected 8, file has 9)"},
        {"negative", magpieWithHeader(magpieHeader("<f4", "(-2, 3)"), 0), "shape out of range"},
        {"overflow", magpieWithHeader(magpieHeader("<f4", "(4611686018427387904, 4)"), 0), "shape out of range"},
        {"bytes overflow", magpieWithHeader(magpieHeader("<f4", "(4611686018427387904,)"), 0), "shape out of range"},
    };
    // The row name is printed on failure, since several rows share the same reason.
    for (const auto& row : rows)
        EXPECT_EQ(magpieReasonOf(row.bytes), row.reason) << row.name;
}

TEST(NpyReader, ElementTypesAndShapes)
{
    // (0, 5) needs an empty payload.
    const auto empty = NpyReader::parse(magpieWithHeader(magpieHeader("<f4", "(0, 5)"), 0), "e.npy");
    EXPECT_EQ(empty.shape, (std::vector<int64_t>{0, 5}));
    EXPECT_TRUE(empty.data.empty());
    // The little-endian, native and no-order prefixes must all decode to the same floats. The
    // payload is appended by hand because magpieWithHeader can only add zeros.
    for (const char* descr : {"<f4", "=f4", "|f4"}) {
        auto bytes = magpieWithHeader(magpieHeader(descr, "(2,)"), 0);
        const float values[] = {1.5f, -2.0f};
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(values), reinterpret_cast<const uint8_t*>(values) + 8);
        const auto array = NpyReader::parse(bytes, "f.npy");
        EXPECT_EQ(array.dtype, NpyReader::DType::float32) << descr;
        EXPECT_EQ(array.data, (std::vector<float>{1.5f, -2.0f})) << descr;
    }
    auto ints = magpieWithHeader(magpieHeader("<i4", "(1,)"), 0);
    // 2^24 + 1 is the first positive integer a float cannot hold; the conversion rounds it to
    // 16777216.
    const int32_t big = 16777217;
    ints.insert(ints.end(), reinterpret_cast<const uint8_t*>(&big), reinterpret_cast<const uint8_t*>(&big) + 4);
    EXPECT_EQ(NpyReader::parse(ints, "i.npy").data, std::vector<float>{16777216.0f});

    auto halves = magpieWithHeader(magpieHeader("<f2", "(3,)"), 0);
    // Half-precision bit patterns at the edges: the smallest subnormal, 2^-24, positive infinity
    // and negative zero. The bytes go in low first, as "<f2" demands.
    for (const uint16_t bits : {0x0001, 0x7C00, 0x8000}) {
        halves.push_back(static_cast<uint8_t>(bits & 0xFF));
        halves.push_back(static_cast<uint8_t>(bits >> 8));
    }
    const auto decoded = NpyReader::parse(halves, "h.npy").data;
    EXPECT_EQ(decoded[0], std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(decoded[1]) && decoded[1] > 0);
    // Negative zero compares equal to zero, so the sign bit needs its own check.
    EXPECT_TRUE(decoded[2] == 0.0f && std::signbit(decoded[2]));

    // 2 * 3 values of four bytes make the 24 payload bytes. A reader that took the length field as
    // two bytes would start the header two bytes early.
    const auto v2 = magpieWithHeader(magpieHeader("<f4", "(2, 3)"), 24, 2);
    EXPECT_EQ(NpyReader::parse(v2, "v2.npy").shape, (std::vector<int64_t>{2, 3}));
}

TEST(NpyReader, ValidateShapeNamesBothShapes)
{
    EXPECT_NO_THROW(NpyReader::validateShape({110, 768}, "s.npy", {110, 768}));
    // The expected shape comes first and the actual one last; swapping them would reverse the
    // message.
    const auto error = thrownError<MagpieError>([] { NpyReader::validateShape({110, 768}, "s.npy", {110}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->second(), "expected shape [110, 768], got [110]");
    EXPECT_EQ(error->first(), "s.npy");
}

TEST(NpyReader, DamagedFilesEndInAReasonOrAnArray)
{
    std::vector<float> values(24);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    // The header is padded to 128 bytes and 24 floats add 96, 224 bytes in total. No shorter
    // prefix is valid, because a cut in the payload also breaks the size match.
    const auto valid = npyBytes({4, 6}, values);
    for (size_t length = 0; length < valid.size(); ++length) {
        const std::vector<uint8_t> prefix(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(NpyReader::parse(prefix, "p.npy"), MagpieError) << length;
    }
    // A fixed seed gives the same sequence on each run, so a failing trial can be repeated.
    std::mt19937 random(7);
    for (int trial = 0; trial < 3000; ++trial) {
        auto damaged = valid;
        const auto at = random() % damaged.size();
        damaged[at] = static_cast<uint8_t>(random());
        // Both outcomes are allowed, because a changed payload byte still leaves a readable file.
        // An exception of another type is not caught here and fails the test.
        try {
            const auto array = NpyReader::parse(damaged, "d.npy");
            int64_t count = 1;
            for (const auto d : array.shape)
                count *= d;
            // An accepted array must report as many elements as its shape describes.
            EXPECT_EQ(count, array.count());
        } catch (const MagpieError& error) {
            EXPECT_EQ(error.kind(), MagpieErrorKind::invalidNpyFile);
        }
    }
}
