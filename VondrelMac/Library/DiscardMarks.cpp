/*
 * Keeps a small file beside a recording's audio as its discard mark. Writing, clearing and
 * checking share the path made by markFor, and found() reverses it to get from a mark back to its
 * audio.
 */
#include "VondrelMac/Library/DiscardMarks.h"

#include "Platform/Files/AtomicFile.h"

#include <string>

namespace vondrel::DiscardMarks {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".discarded";

} // namespace

fs::path markFor(const fs::path& audio)
{
    // Appended, not swapped for the extension: "a.wav" gives "a.wav.discarded", so "a.m4a" has a
    // mark of its own.
    return fs::path(audio.string() + std::string(kSuffix));
}

void mark(const fs::path& audio, const platform::Uuid& id)
{
    platform::writeFileAtomically(markFor(audio), id.toString());
}

void clear(const fs::path& audio)
{
    std::error_code ignored;
    fs::remove(markFor(audio), ignored);
}

bool isMarked(const fs::path& audio)
{
    std::error_code missing;
    return fs::exists(markFor(audio), missing);
}

std::vector<Mark> found(const fs::path& folder)
{
    std::vector<Mark> marks;
    std::error_code error;
    // With the error code nothing is thrown here; an error midway ends the loop and keeps the
    // marks found so far.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // A file named just ".discarded" is skipped too, as no audio name would remain.
        if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix))
            continue;
        Mark mark{entry->path().parent_path() / name.substr(0, name.size() - kSuffix.size()), std::nullopt};
        try {
            mark.id = platform::Uuid::fromString(platform::readFile(entry->path()));
        } catch (const std::exception&) {
            // Unreadable: the audio still goes, the entry stays.
        }
        marks.push_back(std::move(mark));
    }
    return marks;
}

} // namespace vondrel::DiscardMarks
