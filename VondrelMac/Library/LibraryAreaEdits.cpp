/*
 * Applies the user's corrections to speakers and transcript lines and feeds what they teach into
 * the personal dictionary and the learned speakers. An edit copies the part it changes, alters the
 * copy and hands it back through that part's setter, so the stored data is not altered in place.
 * Renaming takes two steps: beginRenameSpeaker stores a target, and renameSpeaker acts on it and
 * clears it. Edits to a recording's names or turns emit recordingContentEdited once the new values
 * are set, and save() comes last so that it covers what was learned too.
 */
#include "VondrelMac/Library/LibraryArea.h"

#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Transcript/PersonalDictionary.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/SpeakerRenameTarget.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"

#include <QString>

#include <algorithm>
#include <set>

namespace vondrel {

namespace {

std::string trimmedText(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

// Space-separated pieces, empty ones dropped; punctuation stays attached.
std::vector<std::string> pieces(const std::string& text)
{
    // `end` is capped at the text's size, so the last piece needs no trailing space. For "a  b"
    // (size 4) the pieces end at 1, 2 and 4: the middle one is empty and dropped, and start
    // becomes 5, which ends the loop. Empty text gives no pieces.
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// A set, so a word repeated in the text is looked at once by the caller.
std::set<std::string> lowercasedPieces(const std::string& text)
{
    std::set<std::string> words;
    for (const auto& piece : pieces(platform::lowercased(text)))
        words.insert(piece);
    return words;
}

// A name or term rather than a common short word: capitalised, or at least
// four characters long.
bool worthLearning(const std::string& piece)
{
    // Length is counted in code points, not bytes: "über" has four and passes, although it takes
    // five bytes in UTF-8.
    const QString text = QString::fromStdString(piece);
    return (!text.isEmpty() && text.front().isUpper()) || text.toUcs4().size() >= 4;
}

} // namespace

void LibraryArea::beginRenameSpeaker(const TranscriptTurn& turn)
{
    beginRenameSpeaker(turn.speakerLocalID, QString::fromStdString(turn.speakerLabel));
}

void LibraryArea::beginRenameSpeaker(qint64 speakerLocalID, const QString& speakerLabel)
{
    if (!activeRecordingID())
        return;
    // A name already given in this recording wins over the label passed in, so the sheet opens on
    // the name in use.
    std::string label = speakerLabel.toStdString();
    const auto& names = speakerNamesByRecording();
    if (const auto map = names.find(*activeRecordingID()); map != names.end())
        if (const auto name = map->second.find(speakerLocalID); name != map->second.end())
            label = name->second;
    setRenameTarget(SpeakerRenameTarget{*activeRecordingID(), speakerLocalID, label});
}

void LibraryArea::renameSpeaker(const QString& text)
{
    const std::string name = text.toStdString();
    if (!renameTarget())
        return;
    // A copy, because the target is cleared below while its recording id is still needed for the
    // signal.
    const auto target = *renameTarget();
    auto names = speakerNamesByRecording();
    auto& map = names[target.recordingID];
    const std::string trimmed = trimmedText(name);
    if (!trimmed.empty()) {
        // A learned speaker counts the recordings it was given in: a name
        // this recording already gives a speaker is not counted again.
        const bool newToRecording = std::none_of(map.begin(), map.end(),
            [&](const auto& given) { return platform::equalIgnoringCase(given.second, trimmed); });
        // Must follow the newToRecording check: once the name is in the map, the check would find
        // it there and never report a new one.
        map[target.speakerLocalID] = trimmed;
        auto dictionary = personalDictionary();
        dictionary.learn(trimmed);
        setPersonalDictionary(std::move(dictionary));
        // Points into the stored voices rather than copying, and stays null when this speaker has
        // none.
        const std::vector<double>* voice = nullptr;
        if (const auto voices = speakerVoicesByRecording().find(target.recordingID); voices != speakerVoicesByRecording().end())
            if (const auto found = voices->second.find(target.speakerLocalID); found != voices->second.end())
                voice = &found->second;
        recordLearnedSpeaker(trimmed, newToRecording, voice);
    } else {
        map.erase(target.speakerLocalID);
    }
    setSpeakerNamesByRecording(std::move(names));
    setRenameTarget(std::nullopt);
    emit recordingContentEdited(target.recordingID);
    save();
}

// Names match regardless of case, and a known entry keeps its first spelling: "anna" updates
// "Anna" without renaming it.
void LibraryArea::recordLearnedSpeaker(const std::string& name, bool newRecording, const std::vector<double>* voice)
{
    auto speakers = learnedSpeakers();
    const auto now = services_.environment.clock->wallNow();
    const auto known = std::find_if(speakers.begin(), speakers.end(),
        [&](const LearnedSpeaker& speaker) { return platform::equalIgnoringCase(speaker.name, name); });
    if (known != speakers.end()) {
        // A second speaker of one recording given the name adds no voice:
        // a split of one voice, or a slip the user goes on to correct.
        if (voice && (newRecording || known->voice.empty()))
            known->learnVoice(*voice, known->recordingCount);
        // Counted after the voice is learned, so learnVoice gets the count before this recording:
        // an entry at 3 passes 3 and then becomes 4. A new entry likewise starts at 1 but passes
        // 0.
        if (newRecording)
            ++known->recordingCount;
        known->lastSeen = now;
    } else {
        speakers.push_back(LearnedSpeaker{name, 1, now});
        if (voice)
            speakers.back().learnVoice(*voice, 0);
    }
    setLearnedSpeakers(std::move(speakers));
}

void LibraryArea::removeLearnedSpeaker(int position)
{
    auto speakers = learnedSpeakers();
    // A position outside the list, such as 3 in a list of three, changes nothing and saves
    // nothing.
    if (position < 0 || static_cast<size_t>(position) >= speakers.size())
        return;
    speakers.erase(speakers.begin() + position);
    setLearnedSpeakers(std::move(speakers));
    save();
}

// Names given in recordings and terms in the dictionary stay.
void LibraryArea::clearLearnedSpeakers()
{
    setLearnedSpeakers({});
    save();
}

void LibraryArea::mergeSpeakers(const platform::Uuid& recordingID, int64_t from, int64_t into)
{
    auto transcripts = transcriptByRecording();
    const auto transcript = transcripts.find(recordingID);
    if (transcript == transcripts.end())
        return;
    for (auto& turn : transcript->second) {
        if (turn.speakerLocalID != from)
            continue;
        turn.speakerLocalID = into;
        // The label is stored in the turn beside the id, so both must change together.
        turn.speakerLabel = TranscriptTurn::speakerLabelFor(into);
    }
    setTranscriptByRecording(std::move(transcripts));
    auto names = speakerNamesByRecording();
    // erase returns how many entries it removed, so the names are set again only when `from` had
    // one. A name given to `into` is untouched.
    if (const auto map = names.find(recordingID); map != names.end() && map->second.erase(from))
        setSpeakerNamesByRecording(std::move(names));
    // The speaker merged into keeps its own voice; the number merged away is gone.
    auto voices = speakerVoicesByRecording();
    if (const auto map = voices.find(recordingID); map != voices.end() && map->second.erase(from))
        setSpeakerVoicesByRecording(std::move(voices));
    emit recordingContentEdited(recordingID);
    save();
}

void LibraryArea::updateTranscriptTurn(const platform::Uuid& recordingID, const platform::Uuid& turnID, const std::string& text)
{
    auto transcripts = transcriptByRecording();
    const auto transcript = transcripts.find(recordingID);
    if (transcript == transcripts.end())
        return;
    const auto turn = std::find_if(transcript->second.begin(), transcript->second.end(),
        [&](const TranscriptTurn& candidate) { return candidate.id == turnID; });
    if (turn == transcript->second.end())
        return;
    const std::string trimmed = trimmedText(text);
    // An edit never leaves a turn without text.
    if (!TranscriptTurn::hasText(trimmed) || trimmed == turn->text)
        return;
    // Taken before the turn is overwritten, since these words decide which ones are new.
    const auto oldWords = lowercasedPieces(turn->text);
    turn->text = trimmed;
    setTranscriptByRecording(std::move(transcripts));
    emit recordingContentEdited(recordingID);

    // Comparison is in lower case, but the spelling learned is the one typed. Editing "we met" to
    // "We met in Berlin" leaves "in" and "berlin" as new: "in" is too short, "Berlin" is learned,
    // and "We" counts as old.
    const auto typed = pieces(trimmed);
    auto dictionary = personalDictionary();
    for (const auto& word : lowercasedPieces(trimmed)) {
        if (oldWords.contains(word))
            continue;
        const auto piece = std::find_if(typed.begin(), typed.end(), [&](const std::string& p) { return platform::lowercased(p) == word; });
        if (piece != typed.end() && worthLearning(*piece))
            dictionary.learn(*piece);
    }
    setPersonalDictionary(std::move(dictionary));
    save();
}

void LibraryArea::mergeSpeakers(const QString& recordingID, qint64 from, qint64 into)
{
    if (const auto id = platform::Uuid::fromString(recordingID.toStdString()))
        mergeSpeakers(*id, from, into);
}

// Both ids must parse, otherwise nothing is changed or saved.
void LibraryArea::updateTranscriptTurn(const QString& recordingID, const QString& turnID, const QString& text)
{
    const auto recording = platform::Uuid::fromString(recordingID.toStdString());
    const auto turn = platform::Uuid::fromString(turnID.toStdString());
    if (recording && turn)
        updateTranscriptTurn(*recording, *turn, text.toStdString());
}

} // namespace vondrel
