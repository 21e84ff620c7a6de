/*
 * Converts between a plain LibraryContents value and a snapshot made of shared parts. Both ways in
 * go through eachPart, with a lambda that either moves a part into shared ownership or merely
 * points at it; contents() goes the other way and copies the parts out. A null pointer stands for
 * an absent optional part in both directions.
 */
#include "VondrelMac/Library/LibrarySnapshot.h"

namespace vondrel {

namespace {

// Not const objects: the library changes a part no snapshot shares in place.
template <typename Part>
std::shared_ptr<const Part> owned(Part& part)
{
    return std::make_shared<Part>(std::move(part));
}

// More specialized than the overload above, so optional parts land here. An empty optional becomes
// null, while an optional holding an empty list becomes a pointer to an empty list, and contents()
// keeps the two apart.
template <typename Part>
std::shared_ptr<const Part> owned(std::optional<Part>& part)
{
    return part ? std::make_shared<Part>(std::move(*part)) : nullptr;
}

// A pointer that owns nothing.
template <typename Part>
std::shared_ptr<const Part> viewed(const Part& part)
{
    // The aliasing constructor with an empty owner: the pointer is not null, yet nothing is
    // counted or kept alive.
    return std::shared_ptr<const Part>(std::shared_ptr<void>(), &part);
}

template <typename Part>
std::shared_ptr<const Part> viewed(const std::optional<Part>& part)
{
    return part ? viewed(*part) : nullptr;
}

template <typename Part>
Part copied(const std::shared_ptr<const Part>& part)
{
    // A null pointer yields an empty part, so a default-made snapshot can be copied out too.
    return part ? *part : Part{};
}

template <typename Part>
std::optional<Part> copiedIfPresent(const std::shared_ptr<const Part>& part)
{
    return part ? std::optional<Part>(*part) : std::nullopt;
}

// Applies `make` to each part of `contents`, in the order of the file.
template <typename Contents, typename Make>
LibrarySnapshot eachPart(Contents& contents, Make make)
{
    // Fills the snapshot by position, so this order must stay that of its members.
    return {make(contents.recordings), make(contents.recordingURLs), make(contents.notes),
        make(contents.transcripts), make(contents.speakerNames), make(contents.personalDictionary),
        make(contents.learnedSpeakers), make(contents.recipes), make(contents.speakerConfidence),
        make(contents.folders), make(contents.folderAssignments), make(contents.queuedImports),
        make(contents.speakerVoices)};
}

} // namespace

LibrarySnapshot LibrarySnapshot::of(LibraryContents contents)
{
    return eachPart(contents, [](auto& part) { return owned(part); });
}

LibrarySnapshot LibrarySnapshot::viewing(const LibraryContents& contents)
{
    return eachPart(contents, [](const auto& part) { return viewed(part); });
}

LibraryContents LibrarySnapshot::contents() const
{
    return {copied(recordings), copied(recordingURLs), copied(notes), copied(transcripts), copied(speakerNames),
        copiedIfPresent(personalDictionary), copiedIfPresent(learnedSpeakers), copiedIfPresent(recipes),
        copiedIfPresent(speakerConfidence), copiedIfPresent(folders), copiedIfPresent(folderAssignments),
        copiedIfPresent(queuedImports), copiedIfPresent(speakerVoices)};
}

} // namespace vondrel
