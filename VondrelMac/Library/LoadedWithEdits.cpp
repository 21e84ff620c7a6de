/*
 * Performs a three-way merge of what a load read with the library as it was before and as it is
 * now. layEditsOver() goes through the parts, ifEdited() passes over those whose pointer is
 * unchanged, and a layOver() overload for maps, lists or the dictionary applies the differences to
 * the read part in place. Only differences between before and now count, so an entry that the file
 * alone holds survives.
 */
#include "VondrelMac/Library/LoadedWithEdits.h"

#include "Platform/Text/TextCase.h"

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

namespace vondrel {

namespace {

// Runs `lay` with the part as it was and as it is, when it was edited
// meanwhile (every edit replaces the part's pointer).
template <typename Part, typename Lay>
void ifEdited(const LibrarySnapshot::Shared<Part>& before, const LibrarySnapshot::Shared<Part>& now, Lay lay)
{
    // A part that is null now is skipped as well, so the read one stays as it is.
    if (before == now || !now)
        return;
    static const Part none{};
    // A part that was absent before counts as empty, which makes each of its present entries an
    // added one.
    lay(before ? *before : none, *now);
}

// With before {a:1, b:2}, now {a:5, c:3} and read {a:1, b:2, d:9}, b is erased, a replaced and c
// added, which leaves {a:5, c:3, d:9}.
template <typename Key, typename Value>
void layOver(std::map<Key, Value>& read, const std::map<Key, Value>& before, const std::map<Key, Value>& now)
{
    for (const auto& entry : before)
        if (!now.contains(entry.first))
            read.erase(entry.first);
    for (const auto& [key, value] : now) {
        const auto old = before.find(key);
        // try_emplace leaves a key the file already has alone, whereas a changed value below goes
        // in whether or not the file has the key.
        if (old == before.end())
            read.try_emplace(key, value);
        else if (!(old->second == value))
            read.insert_or_assign(key, value);
    }
}

// Lists are matched by the key that keyOf gives, not by position, so a mere change of order in
// memory is not carried over.
template <typename Item, typename KeyOf>
void layOver(std::vector<Item>& read, const std::vector<Item>& before, const std::vector<Item>& now, KeyOf keyOf,
    bool newFirst)
{
    using Key = std::decay_t<std::invoke_result_t<KeyOf, const Item&>>;
    // Points into `before`, which stays untouched here; of items with equal keys the first one
    // counts.
    std::map<Key, const Item*> was;
    for (const auto& item : before)
        was.emplace(keyOf(item), &item);
    std::set<Key> kept;
    for (const auto& item : now)
        kept.insert(keyOf(item));
    std::erase_if(read, [&](const Item& item) {
        const auto key = keyOf(item);
        return was.contains(key) && !kept.contains(key);
    });
    // Built after the removal, which shifts positions. The list keeps its size until the insert at
    // the end, so the indexes hold throughout the loop.
    std::map<Key, size_t> inFile;
    for (size_t i = 0; i < read.size(); ++i)
        inFile.emplace(keyOf(read[i]), i);
    std::vector<Item> added;
    for (const auto& item : now) {
        const auto key = keyOf(item);
        const auto old = was.find(key);
        const bool hadIt = old != was.end();
        if (hadIt && *old->second == item)
            continue;
        // An item changed in memory replaces the file's at its place; one that is new in memory
        // but known to the file is dropped in favour of the file's. An item the file lacks, new or
        // changed, is added below.
        if (const auto at = inFile.find(key); at != inFile.end()) {
            if (hadIt)
                read[at->second] = item;
            continue;
        }
        added.push_back(item);
    }
    // A single insert keeps the added items in their own order: [p, q] put first before [x, y]
    // gives [p, q, x, y].
    read.insert(newFirst ? read.begin() : read.end(), added.begin(), added.end());
}

// Terms go by the dictionary's own rule: the one learned last comes first
// and takes the place of one that differs only in letter case.
void layOver(PersonalDictionary& read, const PersonalDictionary& before, const PersonalDictionary& now)
{
    const auto holds = [](const PersonalDictionary& dictionary, const std::string& term) {
        return std::find(dictionary.terms.begin(), dictionary.terms.end(), term) != dictionary.terms.end();
    };
    std::erase_if(read.terms, [&](const std::string& term) { return holds(before, term) && !holds(now, term); });
    // Goes from last to first because each learned term moves to the front: for new terms [c, b],
    // b is learned first and then c, so c ends up ahead again.
    for (auto term = now.terms.rbegin(); term != now.terms.rend(); ++term)
        if (!holds(before, *term))
            read.learn(*term);
}

} // namespace

void layEditsOver(LibraryContents& read, const LibrarySnapshot& before, const LibrarySnapshot& now)
{
    const auto byID = [](const auto& item) { return item.id; };
    // Takes a pointer to member, so that the same part is picked from both snapshots.
    const auto perRecording = [&](auto part, auto& into) {
        ifEdited(before.*part, now.*part, [&](const auto& was, const auto& is) { layOver(into, was, is); });
    };
    // A part the file lacks keeps what memory holds, edits and all.
    const auto ifRead = [&](auto part, auto& into, auto lay) {
        if (into)
            ifEdited(before.*part, now.*part, [&](const auto& was, const auto& is) { lay(*into, was, is); });
    };
    using S = LibrarySnapshot;

    ifEdited(before.recordings, now.recordings,
        [&](const auto& was, const auto& is) { layOver(read.recordings, was, is, byID, true); });
    perRecording(&S::recordingURLs, read.recordingURLs);
    perRecording(&S::notes, read.notes);
    perRecording(&S::transcripts, read.transcripts);
    perRecording(&S::speakerNames, read.speakerNames);
    ifRead(&S::speakerConfidence, read.speakerConfidence,
        [](auto& into, const auto& was, const auto& is) { layOver(into, was, is); });
    ifRead(&S::folderAssignments, read.folderAssignments,
        [](auto& into, const auto& was, const auto& is) { layOver(into, was, is); });

    ifRead(&S::personalDictionary, read.personalDictionary,
        [](auto& into, const auto& was, const auto& is) { layOver(into, was, is); });
    ifRead(&S::learnedSpeakers, read.learnedSpeakers, [](auto& into, const auto& was, const auto& is) {
        // Known by name, whatever its letter case, as a rename finds it.
        layOver(into, was, is, [](const LearnedSpeaker& speaker) { return platform::lowercased(speaker.name); }, false);
    });
    ifRead(&S::recipes, read.recipes, [](auto& into, const auto& was, const auto& is) {
        // A built-in recipe is known by its name: each start makes it anew.
        const auto key = [](const Recipe& recipe) {
            // The flag is part of the key, so a built-in recipe's name can never match the id text
            // of another recipe.
            return std::pair(recipe.isBuiltIn, recipe.isBuiltIn ? recipe.name : recipe.id.toString());
        };
        layOver(into, was, is, key, true);
    });
    ifRead(&S::folders, read.folders,
        [&](auto& into, const auto& was, const auto& is) { layOver(into, was, is, byID, false); });

    // Absent from a file without an unfinished folder import.
    ifEdited(before.speakerVoices, now.speakerVoices, [&](const auto& was, const auto& is) {
        // Created here, unlike the parts that go through ifRead, so that entries edited in memory
        // are not lost when the file has no such part.
        if (!read.speakerVoices)
            read.speakerVoices.emplace();
        layOver(*read.speakerVoices, was, is);
    });
    ifEdited(before.queuedImports, now.queuedImports, [&](const auto& was, const auto& is) {
        if (!read.queuedImports)
            read.queuedImports.emplace();
        layOver(*read.queuedImports, was, is, [](const QueuedImport& queued) { return queued.sourceURL; }, false);
    });
}

} // namespace vondrel
