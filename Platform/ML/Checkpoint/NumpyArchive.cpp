#include "Platform/ML/Checkpoint/NumpyArchive.h"

#include "Platform/ML/Checkpoint/ZipDirectory.h"
#include "Platform/ML/MappedFile.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArray.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace platform {

namespace {

// A raw deflate stream inflated to exactly `size` bytes (below 4 GiB): one
// call, so a stream of more output stops where the buffer ends.
std::optional<std::string> inflated(const unsigned char* data, uint64_t compressedSize, uint64_t size)
{
    std::string output(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(std::min<uint64_t>(compressedSize, std::numeric_limits<uInt>::max()));
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(size);
    const int status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    if (!whole)
        return std::nullopt;
    return output;
}

} // namespace

NumpyArchive NumpyArchive::open(const std::filesystem::path& file)
{
    const std::string where = file.string();
    const auto fail = [&](const std::string& cause) {
        return ModelError(ModelError::Kind::invalidModule, "The file " + where + " " + cause + ".");
    };
    std::string failure;
    const auto mapping = MappedFile::open(file, failure);
    if (!mapping)
        throw fail(failure);
    const auto directory = ZipDirectory::read(*mapping, file);
    NumpyArchive archive;
    archive.path_ = file;
    for (const auto& entry : directory.entries) {
        if (!entry.name.ends_with(".npy"))
            continue;
        const std::string name = entry.name.substr(0, entry.name.size() - 4);
        const std::string member = where + " (" + entry.name + ")";
        if (entry.size > NumpyArray::kMaxBytes)
            throw fail("holds " + entry.name + " of " + std::to_string(entry.size) + " bytes, more than an array here may");
        const auto* data = mapping->bytes() + entry.dataOffset;
        if (entry.method == 0) {
            const std::string_view bytes(reinterpret_cast<const char*>(data), entry.size);
            archive.arrays_.insert_or_assign(name, NumpyArray::parse(bytes, member));
        } else if (entry.method == 8) {
            const auto bytes = inflated(data, entry.compressedSize, entry.size);
            if (!bytes)
                throw fail("holds " + entry.name + ", which does not inflate to its declared " + std::to_string(entry.size) + " bytes");
            archive.arrays_.insert_or_assign(name, NumpyArray::parse(*bytes, member));
        } else {
            throw fail("holds " + entry.name + " compressed by method " + std::to_string(entry.method));
        }
    }
    return archive;
}

const NumpyArray& NumpyArchive::array(const std::string& name) const
{
    const auto found = arrays_.find(name);
    if (found == arrays_.end())
        throw ModelError(ModelError::Kind::invalidModule, "The file " + path_.string() + " has no array " + name + ".");
    return found->second;
}

std::vector<double> NumpyArchive::doubles(const std::string& name, const std::vector<int64_t>& shape) const
{
    const auto& entry = array(name);
    if (entry.shape != shape)
        throw ModelError(ModelError::Kind::invalidModule, "The file " + path_.string() + ": the array " + name + " has the shape "
                + shapeText(entry.shape) + ", not " + shapeText(shape) + ".");
    return entry.doubles();
}

} // namespace platform
