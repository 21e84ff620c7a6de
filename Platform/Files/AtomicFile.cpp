#include "Platform/Files/AtomicFile.h"

#include "Platform/Files/FileError.h"
#include "Platform/Files/ReplacementFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string systemReason(int error) { return std::strerror(error); }

} // namespace

void writeFileAtomically(const fs::path& path, std::string_view contents)
{
    ReplacementFile file(path);
    file.write(contents);
    file.commit();
}

void writeFileAtomically(const fs::path& path, const std::vector<uint8_t>& contents)
{
    writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(path, "Could not open the file (" + systemReason(errno) + ")");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw FileError(path, "Could not read the file");
    return data;
}

std::vector<uint8_t> readFileBytes(const fs::path& path)
{
    const std::string data = readFile(path);
    return {data.begin(), data.end()};
}

} // namespace platform
