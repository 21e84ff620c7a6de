/*
 * Works out the rename sheet's first text and its ranked name suggestions. The QString overloads
 * only convert to standard strings and back, so the rules themselves live in the standard string
 * overloads.
 */
#include "VondrelMac/ContentView/RenameSpeakerRules.h"

#include "Platform/Text/TextCase.h"

#include <QVariantMap>

#include <algorithm>

namespace vondrel {

std::string RenameSpeakerRules::initialName(std::string_view label)
{
    // The trailing space is part of the test, so a bare "Speaker" is kept as a name.
    if (platform::lowercased(label).starts_with("speaker "))
        return {};
    return std::string(label);
}

QString RenameSpeakerRules::initialName(const QString& label)
{
    return QString::fromStdString(initialName(label.toStdString()));
}

std::vector<std::string> RenameSpeakerRules::suggestions(std::vector<Learned> learned, std::string_view typed)
{
    const std::string q = platform::lowercased(platform::trimmingHorizontalWhitespace(typed));
    struct Candidate {
        // Points into `learned`, which this function owns by value and must leave unchanged while
        // candidates are in use.
        const Learned* speaker;
        bool startsWithTyped;
    };
    std::vector<Candidate> candidates;
    for (const Learned& speaker : learned) {
        const std::string name = platform::lowercased(speaker.name);
        // An empty q is found at 0 in every name, so with nothing typed all candidates count as
        // starting with it and only recordingCount orders them.
        const auto at = name.find(q);
        if (speaker.name.empty() || at == std::string::npos || (!q.empty() && name == q))
            continue;
        candidates.push_back({&speaker, at == 0});
    }
    // Typing "an" with Anna (1 recording), Jan (9) and Andy (4) gives Andy, Anna, Jan: the prefix
    // outranks the count. Full ties keep the order of `learned`.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.startsWithTyped != b.startsWithTyped)
            return a.startsWithTyped;
        return a.speaker->recordingCount > b.speaker->recordingCount;
    });
    std::vector<std::string> names;
    for (const Candidate& candidate : candidates) {
        if (static_cast<int>(names.size()) == maximumSuggestions)
            break;
        // Repeats are dropped after sorting, so the best ranked one stays and the others take up
        // none of the five places. The comparison is exact: "Ann" and "ann" are both offered.
        if (std::find(names.begin(), names.end(), candidate.speaker->name) == names.end())
            names.push_back(candidate.speaker->name);
    }
    return names;
}

QStringList RenameSpeakerRules::suggestions(const QVariantList& learned, const QString& typed)
{
    std::vector<Learned> speakers;
    for (const QVariant& entry : learned) {
        const QVariantMap map = entry.toMap();
        speakers.push_back({map.value("name").toString().toStdString(), map.value("recordingCount").toLongLong()});
    }
    QStringList names;
    for (const std::string& name : suggestions(std::move(speakers), typed.toStdString()))
        names << QString::fromStdString(name);
    return names;
}

} // namespace vondrel
