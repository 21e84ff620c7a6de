/*
 * Decides which files count as audio, spots files already held, and brings a source into the
 * recordings folder in two phases: the bytes first go to a hidden staged file in that same folder,
 * then a rename gives it its final name. The shared prefix ties the phases to the cleanup, which
 * finds leftovers by it, and its leading dot makes the folder scan pass over them. Failed copies
 * throw, while the comparison and the duration answer with none or 0.
 */
#include "VondrelMac/Import/AudioImportRules.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Values/Uuid.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace vondrel {

namespace {

// Hidden, so that no listing, adoption or folder scan takes it for audio.
const std::string kStagedPrefix = ".importing-";

// Lower case and without the dot, the form isSupportedAudioFile brings an extension into before
// looking it up.
constexpr std::array kAudioExtensions = {"wav", "mp3", "m4a", "aac", "caf", "aiff", "aif", "flac", "ogg", "wma"};

bool isHidden(const fs::path& entry)
{
    return entry.filename().string().starts_with('.');
}

// Compares in blocks of 64 KiB, so memory use does not grow with the recording. A file of exactly
// 65536 bytes takes a second read of 0 bytes before eof is set. A stream that stops for another
// reason leaves eof unset, and the files then count as different.
bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::array<char, 1 << 16> left{};
    std::array<char, 1 << 16> right{};
    while (first && second) {
        first.read(left.data(), left.size());
        second.read(right.data(), right.size());
        if (first.gcount() != second.gcount() || !std::equal(left.begin(), left.begin() + first.gcount(), right.begin()))
            return false;
    }
    return first.eof() && second.eof();
}

} // namespace

std::optional<size_t> sameContentsAs(const fs::path& file, const std::vector<fs::path>& candidates)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error)
        return std::nullopt;
    for (size_t index = 0; index < candidates.size(); ++index) {
        // Only a file of the same size is read.
        std::error_code missing;
        // A failed file_size sets the error code, so a vanished candidate is passed over rather
        // than ending the search.
        if (fs::file_size(candidates[index], missing) == size && !missing && sameBytes(file, candidates[index]))
            return index;
    }
    return std::nullopt;
}

bool isSupportedAudioFile(const fs::path& file)
{
    const std::string extension = file.extension().string();
    // The extension includes its dot, so "notes." gives just "." and has no letters to look up.
    if (extension.size() < 2)
        return false;
    const std::string lower = platform::lowercased(extension.substr(1));
    return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), lower) != kAudioExtensions.end();
}

std::string importedRecordingTitle(const std::string& fileName)
{
    // Takes off the last extension only: "team_call.v2.wav" becomes "team_call.v2" and then "team
    // call.v2". ".wav" leaves nothing and gets the fallback title.
    static const auto extension = *platform::Regex::compile("\\.[^.]+$");
    std::string words = extension.replaceAll(fileName, "");
    // Underscores stand for spaces in file names; a dash is the name's own
    // ("check-in", a date), and so is its letter case.
    std::replace(words.begin(), words.end(), '_', ' ');
    const std::string title = platform::trimmingHorizontalWhitespace(words);
    return title.empty() ? "Imported Recording" : title;
}

fs::path stageCopy(const fs::path& source, const fs::path& folder, const FileCopy& copy)
{
    // Staging inside the target folder lets placeStagedCopy finish with a rename instead of
    // copying the bytes again. The random id keeps copies of equally named sources apart.
    const fs::path staged = folder / (kStagedPrefix + platform::Uuid::random().toString() + source.extension().string());
    try {
        if (copy)
            copy(source, staged);
        else
            fs::copy_file(source, staged, fs::copy_options::none);
    } catch (...) {
        // The removal takes an error code so that its own failure cannot replace the exception
        // being passed on.
        std::error_code ignored;
        fs::remove(staged, ignored);
        throw;
    }
    return staged;
}

void removeStagedCopies(const fs::path& folder)
{
    std::error_code error;
    // Collected first and removed afterwards, so the folder does not change under the iterator. A
    // folder that cannot be opened sets the error and leaves nothing to remove.
    std::vector<fs::path> staged;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().filename().string().starts_with(kStagedPrefix))
            staged.push_back(entry->path());
    for (const auto& file : staged)
        fs::remove(file, error);
}

fs::path copyIntoRecordingsFolder(const fs::path& source, const fs::path& folder, std::chrono::system_clock::time_point now, const FileCopy& copy)
{
    return placeStagedCopy(stageCopy(source, folder, copy), source, folder, now);
}

fs::path placeStagedCopy(const fs::path& staged, const fs::path& source, const fs::path& folder, std::chrono::system_clock::time_point now)
{
    fs::path target = folder / source.filename();
    if (fs::exists(target)) {
        // Foundation-style parts: ".wav" is a name without an extension.
        const std::string stem = source.stem().string();
        const std::string extension = source.extension().string();
        // With "call.wav" taken and the clock at 1700000000 seconds, the names tried are
        // "call-1700000000.wav", then "call-1700000000-2.wav" and so on until one is free.
        const std::string stamped = stem + "-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
        target = folder / (stamped + (extension.empty() ? "." : extension));
        for (int repeat = 2; fs::exists(target); ++repeat)
            target = folder / (stamped + "-" + std::to_string(repeat) + (extension.empty() ? "." : extension));
    }
    try {
        // On POSIX systems a rename replaces an existing target, so the search for a free name has
        // to come first.
        fs::rename(staged, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(staged, ignored);
        throw;
    }
    return target;
}

double audioFileDuration(const fs::path& file)
{
    try {
        return platform::AudioFile(file).duration();
    } catch (const std::exception&) {
        // Not audio after all: no length.
        return 0;
    }
}

std::string audioFileDurationLabel(const fs::path& file)
{
    // The cast drops the fraction: 59.9 seconds is labelled as 59.
    return formatDuration(static_cast<int64_t>(audioFileDuration(file)));
}

std::vector<fs::path> findAudioFiles(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (auto entry = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied);
         entry != fs::recursive_directory_iterator(); ++entry) {
        std::error_code error;
        if (isHidden(entry->path())) {
            // Skipping the hidden folder's own entry is not enough, as the iterator would still go
            // down into it on the next increment.
            if (entry->is_directory(error))
                entry.disable_recursion_pending();
            continue;
        }
        // A folder named "takes.wav" is not a file to import, though its contents are still
        // visited.
        if (entry->is_directory(error))
            continue;
        if (isSupportedAudioFile(entry->path()))
            found.push_back(entry->path());
    }
    return sortedForImport(std::move(found));
}

} // namespace vondrel
