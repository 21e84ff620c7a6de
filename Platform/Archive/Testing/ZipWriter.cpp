#include "Platform/Archive/Testing/ZipWriter.h"

#include <zip.h>

#include <stdexcept>
#include <sys/stat.h>

namespace platform::testsupport {

ZipWriter::ZipWriter(const std::filesystem::path& path)
    : path_(path)
{
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive_)
        throw std::runtime_error("Could not create " + path.string());
}

ZipWriter::~ZipWriter()
{
    if (archive_)
        zip_discard(archive_);
}

void ZipWriter::add(const std::string& name, const std::string& contents, unsigned typeAndMode)
{
    const std::string& kept = contents_.emplace_back(contents);
    zip_source_t* source = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (source)
            zip_source_free(source);
        throw std::runtime_error("Could not add " + name + " (" + zip_strerror(archive_) + ")");
    }
    zip_file_set_external_attributes(archive_, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(typeAndMode) << 16);
}

ZipWriter& ZipWriter::file(const std::string& name, const std::string& contents, unsigned mode)
{
    add(name, contents, S_IFREG | mode);
    return *this;
}

ZipWriter& ZipWriter::folder(const std::string& name)
{
    const zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        throw std::runtime_error("Could not add " + name + " (" + zip_strerror(archive_) + ")");
    zip_file_set_external_attributes(archive_, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFDIR | 0755) << 16);
    return *this;
}

ZipWriter& ZipWriter::symbolicLink(const std::string& name, const std::string& target)
{
    add(name, target, S_IFLNK | 0777);
    return *this;
}

void ZipWriter::close()
{
    if (zip_close(archive_) != 0)
        throw std::runtime_error("Could not write " + path_.string() + " (" + zip_strerror(archive_) + ")");
    archive_ = nullptr;
}

} // namespace platform::testsupport
