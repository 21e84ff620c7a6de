/*
 * Parses a zip archive's central directory from a mapped file into a list of entries with checked
 * offsets. ZipDirectory::read finds the end record by searching backwards, takes the directory's
 * place from it or from its ZIP64 counterpart, and then walks the entries, checking each against
 * its local header. Offsets and lengths are compared with the file's size before they are used to
 * read, and a final pass rejects entries that overlap. Entry data is not read or decompressed
 * here; an entry only records where its data lies.
 */
#include "Platform/ML/ZipDirectory.h"

#include "Platform/ML/MappedFile.h"
#include "Platform/ML/ModelError.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

namespace platform {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// Sizes of the fixed part of each record; names, extra fields and comments follow it and are added
// separately.
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// Far above the few hundred entries of a weights file.
constexpr uint64_t kMaxEntries = 1u << 16;
constexpr size_t kMaxNameBytes = 4096;

// Assembles the value byte by byte, so it needs neither alignment nor a little-endian host: the
// bytes 50 4b give 0x4b50. `count` may be at most 8.
uint64_t little(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

} // namespace

ZipDirectory ZipDirectory::read(const MappedFile& file, const std::filesystem::path& path)
{
    // Only builds the error; each caller throws it.
    const auto fail = [&](const std::string& cause) {
        return ModelError::invalidFile(path.string(), " " + cause);
    };
    const unsigned char* bytes = file.bytes();
    const size_t size = file.size();
    // The end record sits in the last 64 KiB + 22 bytes (its comment is at most 64 KiB).
    if (size < kEndSize)
        throw fail("is not a zip archive (too short)");
    std::optional<size_t> end;
    const size_t lowest = size > kEndSize + 0xFFFF ? size - kEndSize - 0xFFFF : 0;
    // The test compares before it decrements, so the body sees size - 22 first and `lowest` last,
    // without the unsigned index wrapping at 0. In a 100-byte file it runs from 78 down to 0.
    for (size_t at = size - kEndSize + 1; at-- > lowest;) {
        // The comment length must end the record exactly at the end of the file, so a chance
        // signature elsewhere is unlikely to match.
        if (little(bytes + at, 4) == kEndSignature && at + kEndSize + little(bytes + at + 20, 2) == size) {
            end = at;
            break;
        }
    }
    if (!end)
        throw fail("is not a zip archive (no end of central directory)");
    uint64_t count = little(bytes + *end + 10, 2);
    uint64_t directorySize = little(bytes + *end + 12, 4);
    uint64_t directoryOffset = little(bytes + *end + 16, 4);
    // A field with all bits set means that the real value is in the ZIP64 end record. The 20-byte
    // locator directly before the plain end record gives that record's offset at its byte 8.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        if (*end < 20 || little(bytes + *end - 20, 4) != kZip64LocatorSignature)
            throw fail("has a ZIP64 size without its locator");
        const uint64_t record = little(bytes + *end - 20 + 8, 8);
        // The first test keeps `size - record` from wrapping; the 56 bytes cover the last field
        // read below, at 48 to 55.
        if (record > size || size - record < 56 || little(bytes + record, 4) != kZip64EndSignature)
            throw fail("has a ZIP64 end record outside the file");
        count = little(bytes + record + 32, 8);
        directorySize = little(bytes + record + 40, 8);
        directoryOffset = little(bytes + record + 48, 8);
    }
    if (count > kMaxEntries)
        throw fail("declares " + std::to_string(count) + " entries, more than a weights file holds");
    // Compared by subtraction because the sum of two 64-bit values from the file could wrap and
    // pass.
    if (directoryOffset > size || directorySize > size - directoryOffset)
        throw fail("has a central directory outside the file");

    ZipDirectory directory;
    std::set<std::string> names;
    // [local header, end of data) of every entry, to find shared bytes.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    size_t at = directoryOffset;
    const size_t directoryEnd = directoryOffset + directorySize;
    for (uint64_t i = 0; i < count; ++i) {
        // `at` never passes directoryEnd, as an entry's full length is checked before `at`
        // advances, so the difference cannot wrap.
        if (directoryEnd - at < kCentralSize || little(bytes + at, 4) != kCentralSignature)
            throw fail("has a damaged central directory");
        const auto flags = static_cast<uint16_t>(little(bytes + at + 8, 2));
        Entry entry;
        entry.method = static_cast<uint16_t>(little(bytes + at + 10, 2));
        entry.crc = static_cast<uint32_t>(little(bytes + at + 16, 4));
        entry.compressedSize = little(bytes + at + 20, 4);
        entry.size = little(bytes + at + 24, 4);
        const size_t nameLength = little(bytes + at + 28, 2);
        const size_t extraLength = little(bytes + at + 30, 2);
        const size_t commentLength = little(bytes + at + 32, 2);
        uint64_t localOffset = little(bytes + at + 42, 4);
        if (directoryEnd - at - kCentralSize < nameLength + extraLength + commentLength)
            throw fail("has a damaged central directory");
        if (nameLength == 0 || nameLength > kMaxNameBytes)
            throw fail("has an entry name of " + std::to_string(nameLength) + " bytes");
        entry.name.assign(reinterpret_cast<const char*>(bytes + at + kCentralSize), nameLength);
        if (flags & 1)
            throw fail("has an encrypted entry " + entry.name);
        // ZIP64 values come in this order, each only where the plain field is full.
        const unsigned char* extra = bytes + at + kCentralSize + nameLength;
        // Each extra block is a 2-byte id, a 2-byte length and its data. A block that claims more
        // than is left ends the walk without an error, and the sizes and offset read so far still
        // face the checks below.
        for (size_t e = 0; e + 4 <= extraLength;) {
            const auto id = little(extra + e, 2);
            const size_t length = little(extra + e + 2, 2);
            if (e + 4 + length > extraLength)
                break;
            if (id == 1) {
                size_t field = e + 4;
                const size_t fieldsEnd = e + 4 + length;
                // For example, with both sizes full and a plain offset, 16 bytes are read: the
                // size, then the compressed size.
                for (uint64_t* value : {&entry.size, &entry.compressedSize, &localOffset}) {
                    if (*value != 0xFFFFFFFF)
                        continue;
                    if (fieldsEnd - field < 8)
                        throw fail("has a short ZIP64 field in entry " + entry.name);
                    *value = little(extra + field, 8);
                    field += 8;
                }
            }
            e += 4 + length;
        }
        if (!names.insert(entry.name).second)
            throw fail("holds two entries named " + entry.name);
        if (localOffset > size || size - localOffset < kLocalSize || little(bytes + localOffset, 4) != kLocalSignature)
            throw fail("has entry " + entry.name + " with its header outside the file");
        // The lengths come from the local header, since its extra field may differ from the
        // central one. A header at 100 with a 10-byte name and 4 extra bytes puts the data at 144.
        const uint64_t dataOffset = localOffset + kLocalSize + little(bytes + localOffset + 26, 2) + little(bytes + localOffset + 28, 2);
        if (dataOffset > size || entry.compressedSize > size - dataOffset)
            throw fail("has entry " + entry.name + " reaching past the end of the file");
        // Method 0 stores the bytes as they are, so both sizes must agree.
        if (entry.method == 0 && entry.compressedSize != entry.size)
            throw fail("has stored entry " + entry.name + " whose sizes differ");
        entry.dataOffset = dataOffset;
        spans.emplace_back(localOffset, dataOffset + entry.compressedSize);
        directory.entries.push_back(std::move(entry));
        at += kCentralSize + nameLength + extraLength + commentLength;
    }
    // Indices are sorted rather than the spans, so that spans[i] still belongs to entries[i] and
    // the error can name both entries.
    std::vector<size_t> order(spans.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spans[a].first < spans[b].first; });
    // In order of start, checking neighbours is enough: if each span begins at or after the end of
    // the one before, no two overlap. Spans that touch, such as [0, 50) and [50, 90), pass.
    for (size_t i = 1; i < order.size(); ++i) {
        const auto& before = spans[order[i - 1]];
        const auto& after = spans[order[i]];
        if (after.first < before.second)
            throw fail("has entries " + directory.entries[order[i - 1]].name + " and " + directory.entries[order[i]].name
                + " over the same bytes");
    }
    return directory;
}

// Searches linearly and gives null when no name matches. The pointer leads into `entries`, so it
// holds only while that vector is alive and unchanged.
const ZipDirectory::Entry* ZipDirectory::find(const std::string& name) const
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.name == name; });
    return found == entries.end() ? nullptr : &*found;
}

} // namespace platform
