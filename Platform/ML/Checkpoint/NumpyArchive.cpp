/*
 * Serves numpy arrays out of a memory-mapped zip. open() holds the .npy members' declared sizes
 * and compression methods to its limits before anything is inflated; array() then finds a member
 * by name, inflates it if needed and passes its bytes to NumpyArray::parse. No parsed array is
 * kept, so asking for a shape and then the values reads the member twice.
 */
#include "Platform/ML/Checkpoint/NumpyArchive.h"

#include "Platform/ML/ReadBudget.h"
#include "Platform/ML/MappedFile.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArray.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace platform {

namespace {

constexpr std::string_view kSuffix = ".npy";

// A raw deflate stream inflated to exactly `size` bytes (below 4 GiB): one
// call, so a stream of more output stops where the buffer ends.
std::optional<std::string> inflated(const unsigned char* data, uint64_t compressedSize, uint64_t size)
{
    std::string output(size, '\0');
    z_stream stream{};
    // Negative window bits select raw deflate, the form zip members have, without zlib's own
    // header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef*>(data);
    // zlib counts input in a uInt, so a larger compressed size is capped instead of wrapping to a
    // small one.
    stream.avail_in = static_cast<uInt>(std::min<uint64_t>(compressedSize, std::numeric_limits<uInt>::max()));
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(size);
    const int status = inflate(&stream, Z_FINISH);
    // Both tests are needed: for a declared 100 bytes, a stream of 80 ends with 20 left over, and
    // one of 120 fills the buffer without reaching its end.
    const bool whole = status == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    if (!whole)
        return std::nullopt;
    return output;
}

ModelError failure(const std::filesystem::path& file, const std::string& cause)
{
    return ModelError::invalidFile(file.string(), " " + cause);
}

} // namespace

NumpyArchive NumpyArchive::open(const std::filesystem::path& file)
{
    std::string problem;
    auto mapping = MappedFile::open(file, problem);
    if (!mapping)
        throw failure(file, problem);
    NumpyArchive archive;
    // array() later uses these entries' offsets and sizes as they stand, so they must be settled
    // here.
    archive.directory_ = ZipDirectory::read(*mapping, file);
    // What reading every member would hold, before any is inflated.
    ReadBudget budget(file, mapping->size());
    for (const auto& entry : archive.directory_.entries) {
        if (!entry.name.ends_with(kSuffix))
            continue;
        if (entry.size > NumpyArray::kMaxBytes)
            throw failure(file, "holds " + entry.name + " of " + std::to_string(entry.size) + " bytes, more than an array here may");
        // 0 is stored and 8 is deflate; array() relies on this and inflates whatever is not 0.
        if (entry.method != 0 && entry.method != 8)
            throw failure(file, "holds " + entry.name + " compressed by method " + std::to_string(entry.method));
        budget.charge(entry.size, 1, "the member " + entry.name);
    }
    // Moved last, because the directory and the budget above are made from the local mapping.
    archive.mapping_ = std::move(mapping);
    archive.path_ = file;
    return archive;
}

const ZipDirectory::Entry* NumpyArchive::member(const std::string& name) const
{
    return directory_.find(name + std::string(kSuffix));
}

bool NumpyArchive::contains(const std::string& name) const { return member(name) != nullptr; }

std::vector<std::string> NumpyArchive::names() const
{
    std::vector<std::string> names;
    for (const auto& entry : directory_.entries)
        if (entry.name.ends_with(kSuffix))
            names.push_back(entry.name.substr(0, entry.name.size() - kSuffix.size()));
    return names;
}

NumpyArray NumpyArchive::array(const std::string& name) const
{
    const auto* entry = member(name);
    if (!entry)
        throw missing(name);
    const std::string where = path_.string() + " (" + entry->name + ")";
    const auto* data = mapping_->bytes() + entry->dataOffset;
    // A stored member is parsed straight from the mapping; parse() copies the elements, so the
    // array does not point into it.
    if (entry->method == 0)
        return NumpyArray::parse(std::string_view(reinterpret_cast<const char*>(data), entry->size), where);
    const auto bytes = inflated(data, entry->compressedSize, entry->size);
    if (!bytes)
        throw invalid(" holds " + entry->name + ", which does not inflate to its declared " + std::to_string(entry->size) + " bytes");
    return NumpyArray::parse(*bytes, where);
}

std::vector<double> NumpyArchive::doubles(const std::string& name, const std::vector<int64_t>& shape) const
{
    const auto entry = array(name);
    if (entry.shape != shape)
        throw misshapen(name, shapeText(shape));
    return entry.doubles();
}

std::vector<float> NumpyArchive::floats(const std::string& name) const
{
    const auto entry = array(name);
    ReadBudget budget(path_, mapping_->size());
    // The doubles and the floats made from them exist together, hence 12 bytes an element: 12,000
    // for an array of 1,000.
    budget.charge(static_cast<uint64_t>(entry.elementCount()), sizeof(double) + sizeof(float), "the array " + name);
    const auto values = entry.doubles();
    return {values.begin(), values.end()};
}

} // namespace platform
