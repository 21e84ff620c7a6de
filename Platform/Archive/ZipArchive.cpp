#include "Platform/Archive/ZipArchive.h"

#include "Platform/Archive/ArchiveError.h"

#include <zip.h>

#include <memory>
#include <sys/stat.h>

namespace platform {

namespace {

std::string describe(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Unix archivers keep the file type in the upper half of the external
// attributes; other writers mark folders with a trailing "/".
ZipEntry::Kind kindOf(zip_t* archive, zip_uint64_t index, const std::string& name)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
        const mode_t mode = attributes >> 16;
        if (S_ISLNK(mode))
            return ZipEntry::Kind::symbolicLink;
        if (S_ISDIR(mode))
            return ZipEntry::Kind::directory;
        if (!S_ISREG(mode) && (mode & S_IFMT) != 0)
            return ZipEntry::Kind::other;
    }
    return name.ends_with('/') ? ZipEntry::Kind::directory : ZipEntry::Kind::file;
}

} // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path)
    : path_(path)
{
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive_)
        throw ArchiveError(path, "Could not open the archive (" + describe(code) + ")");
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            zip_discard(archive_);
            throw ArchiveError(path, "Could not read the archive's directory");
        }
        ZipEntry entry;
        entry.index = zip_uint64_t(i);
        entry.name = stat.name;
        entry.kind = kindOf(archive_, entry.index, entry.name);
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        entries_.push_back(std::move(entry));
    }
}

ZipArchive::~ZipArchive()
{
    if (archive_)
        zip_discard(archive_);
}

void ZipArchive::read(const ZipEntry& entry, const std::function<void(std::string_view)>& sink) const
{
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive_, entry.index, 0), &zip_fclose);
    if (!file)
        throw ArchiveError(path_, "Could not read " + entry.name + " (" + zip_strerror(archive_) + ")");
    std::string buffer(64 * 1024, '\0');
    while (true) {
        const zip_int64_t count = zip_fread(file.get(), buffer.data(), buffer.size());
        if (count < 0)
            throw ArchiveError(path_, "Could not read " + entry.name + " (" + zip_file_strerror(file.get()) + ")");
        if (count == 0)
            return;
        sink(std::string_view(buffer.data(), size_t(count)));
    }
}

std::string ZipArchive::contents(const ZipEntry& entry) const
{
    std::string text;
    read(entry, [&](std::string_view piece) { text.append(piece); });
    return text;
}

} // namespace platform
