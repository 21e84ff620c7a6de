/*
 * Writes whole files through a ReplacementFile and reads whole files into memory, the byte
 * versions going through the character ones.
 */
#include "Platform/Files/AtomicFile.h"

#include "Platform/Files/FileError.h"
#include "Platform/Files/ReplacementFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform {

namespace fs = std::filesystem;

namespace {

} // namespace

void writeFileAtomically(const fs::path& path, std::string_view contents)
{
    // If write or commit throws, the destructor discards the temporary file.
    ReplacementFile file(path);
    file.write(contents);
    file.commit();
}

void writeFileAtomically(const fs::path& path, const std::vector<uint8_t>& contents)
{
    writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

std::string readFile(const fs::path& path, std::size_t spareCapacity)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(path, "Could not open the file (" + FileError::systemReason(errno) + ")");
    // One read of the size the file has now; the rest (a file still growing,
    // or one whose size is unknown) byte by byte.
    std::string data;
    std::error_code ec;
    const auto size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (!ec && size > 0) {
        // Reserving before resizing gets the spare room in the same allocation.
        data.reserve(size + spareCapacity);
        data.resize(size);
        in.read(data.data(), static_cast<std::streamsize>(size));
        // The file may have shrunk since its size was taken, so only the bytes really read are
        // kept.
        data.resize(static_cast<size_t>(in.gcount()));
        // A short read sets eof and fail, which would stop further reading; bad is kept for the
        // check below.
        in.clear(in.rdstate() & ~(std::ios::eofbit | std::ios::failbit));
    }
    data.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        throw FileError(path, "Could not read the file");
    // Needed when the size was unknown or the file grew past the reserved room.
    if (data.capacity() < data.size() + spareCapacity)
        data.reserve(data.size() + spareCapacity);
    return data;
}

std::vector<uint8_t> readFileBytes(const fs::path& path)
{
    const std::string data = readFile(path);
    return {data.begin(), data.end()};
}

} // namespace platform
