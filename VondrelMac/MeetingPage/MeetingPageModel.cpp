/*
 * Gathers what a meeting page shows about one recording from four areas and keeps it in members
 * that are replaced only when a newly read value differs. Setting an area rebuilds the signal
 * connections and reads everything; setting the recording reads everything over the existing
 * connections. After that, an area's signal runs the reader whose values depend on it, which
 * stores them all before it emits its change signal. An area or recording that is not set gives
 * empty values, so they can be set in any order.
 */
#include "VondrelMac/MeetingPage/MeetingPageModel.h"

#include "VondrelCore/Markdown/MarkdownPatterns.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/MeetingPage/MeetingPageRules.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/Records/MeetingDay.h"

#include <algorithm>

namespace vondrel {

using platform::Uuid;

namespace {

// Stores a value read again; true when it differs from the one shown.
template <typename T>
bool replaced(T& member, T value)
{
    // T is deduced from both arguments and must come out the same, so callers build the member's
    // exact type, as with the cast to int for speakerCount_.
    if (member == value)
        return false;
    member = std::move(value);
    return true;
}

QString text(const std::string& value) { return QString::fromStdString(value); }

} // namespace

MeetingPageModel::MeetingPageModel(QObject* parent)
    : QObject(parent)
{
}

// ---- The rules ------------------------------------------------------------------------------

MeetingPageModel::NamedSpeakers MeetingPageModel::speakerNamesOf(
    const std::vector<TranscriptTurn>& turns, const SpeakerMap<std::string>& stored)
{
    // Turns of speakers 0, 1, 0 labelled "Me", "Speaker 2", "Me", with "Host" stored for 1, give
    // the names {"Host"} and the ids {1}.
    NamedSpeakers speakers;
    std::set<int64_t> met;
    for (const auto& turn : turns) {
        // Only a speaker's first turn counts, so its label is the one used when no name is stored.
        if (!met.insert(turn.speakerLocalID).second)
            continue;
        const auto given = stored.find(turn.speakerLocalID);
        const std::string& name = given != stored.end() ? given->second : turn.speakerLabel;
        // The test is on the final name: a stored "Me" leaves a speaker out, and another stored
        // name brings in one labelled "Me". Names and ids are added together, so equal positions
        // belong to the same speaker.
        if (name != "Me") {
            speakers.names << text(name);
            speakers.ids << static_cast<int>(turn.speakerLocalID);
        }
    }
    return speakers;
}

std::optional<std::set<int64_t>> MeetingPageModel::editedLinesOf(const NotesContent* notes)
{
    // No set means there was nothing to compare; a set, even an empty one, means both texts were
    // compared.
    if (!notes || !notes->enhancedOriginal || notes->enhancedOriginal->empty() || !notes->enhanced)
        return std::nullopt;
    return MarkdownPatterns::editedLineIndices(*notes->enhancedOriginal, *notes->enhanced);
}

QString MeetingPageModel::bannerTextFor(bool summarizesThis, bool draftsEmailOfThis)
{
    // Tested first, so the email text wins when both jobs run for this recording.
    if (draftsEmailOfThis)
        return QStringLiteral("Drafting follow-up email\u2026");
    if (summarizesThis)
        return QStringLiteral("Generating AI summary\u2026");
    return {};
}

// ---- The areas ------------------------------------------------------------------------------

void MeetingPageModel::setLibrary(LibraryArea* library)
{
    // Setting the same area again stops here, since connectAreas() would remake every connection
    // and read everything. Null is accepted: the old area's connections go and its values become
    // empty.
    if (library == library_)
        return;
    library_ = library;
    connectAreas();
}

void MeetingPageModel::setProcessing(ProcessingArea* processing)
{
    if (processing == processing_)
        return;
    processing_ = processing;
    connectAreas();
}

void MeetingPageModel::setKnowledge(KnowledgeArea* knowledge)
{
    if (knowledge == knowledge_)
        return;
    knowledge_ = knowledge;
    connectAreas();
}

void MeetingPageModel::setAI(AIArea* ai)
{
    if (ai == ai_)
        return;
    ai_ = ai;
    connectAreas();
}

void MeetingPageModel::setRecordingID(const QString& id)
{
    if (id == recordingIDText_)
        return;
    // The text is kept beside the parsed id because the test above and the library's
    // transcriptTurns() use it, while the other lookups use id_.
    recordingIDText_ = id;
    id_ = Uuid::fromString(id.toStdString());
    // Emitted before the values are read, so a listener that needs the new title or notes must
    // wait for their own signals.
    emit recordingIDChanged();
    readAll();
}

// Each part of the state re-reads only the values made from it: a keystroke
// in the notes reads the notes of this one recording and nothing else.
void MeetingPageModel::connectAreas()
{
    // Connections of unchanged areas are dropped too, as the list does not tell which area each
    // belongs to. Without this, a replaced area would go on calling the readers and a kept one
    // would call them twice.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    if (library_) {
        connections_.push_back(connect(library_, &LibraryArea::allRecordingsChanged, this, &MeetingPageModel::readEntry));
        // whenText_ depends on the library's current time, so a new day can change it while the
        // recording stays the same.
        connections_.push_back(connect(library_, &LibraryArea::dayChanged, this, &MeetingPageModel::readEntry));
        connections_.push_back(
            connect(library_, &LibraryArea::transcriptByRecordingChanged, this, &MeetingPageModel::readTranscript));
        connections_.push_back(
            connect(library_, &LibraryArea::speakerNamesByRecordingChanged, this, &MeetingPageModel::readTranscript));
        connections_.push_back(connect(library_, &LibraryArea::notesByRecordingChanged, this, &MeetingPageModel::readNotes));
    }
    if (processing_) {
        connections_.push_back(
            connect(processing_, &ProcessingArea::summarizingRecordingIDChanged, this, &MeetingPageModel::readBanner));
        connections_.push_back(
            connect(processing_, &ProcessingArea::notesFailuresChanged, this, &MeetingPageModel::readNotesAdvice));
        // The basic detection advice quotes the processing area's text about the speaker models,
        // so the entry is read again.
        connections_.push_back(
            connect(processing_, &ProcessingArea::speakerModelsFailureChanged, this, &MeetingPageModel::readEntry));
    }
    if (knowledge_)
        connections_.push_back(
            connect(knowledge_, &KnowledgeArea::draftingEmailRecordingIDChanged, this, &MeetingPageModel::readBanner));
    if (ai_)
        connections_.push_back(connect(ai_, &AIArea::activeLocalModelNameChanged, this, &MeetingPageModel::readBadge));
    emit areasChanged();
    readAll();
}

// ---- Reading --------------------------------------------------------------------------------

void MeetingPageModel::readAll()
{
    // This reader and the next both end in readLacksTranscript(); its second run emits only if the
    // value changed once more.
    readEntry();
    readTranscript();
    readNotes();
    readBanner();
    readBadge();
    readNotesAdvice();
}

const RecordingDisplay* MeetingPageModel::listedEntry() const
{
    if (!library_ || !id_)
        return nullptr;
    // The result points into the library's list, so callers use it at once and do not keep it.
    const auto& recordings = library_->allRecordings();
    const auto it = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == *id_; });
    return it != recordings.end() ? &*it : nullptr;
}

void MeetingPageModel::readEntry()
{
    const RecordingDisplay* entry = listedEntry();
    // The changes are joined with |= because || would stop at the first difference and leave the
    // later members with old values.
    bool changed = replaced(isListed_, entry != nullptr);
    changed |= replaced(title_, entry ? text(entry->title) : QString());
    changed |= replaced(source_, entry ? text(std::string(rawValue(entry->source))) : QString());
    changed |= replaced(relativeTime_, entry ? text(entry->relativeTime) : QString());
    // A found entry implies a library, since listedEntry() returns null without one; now() needs
    // no further test.
    changed |= replaced(whenText_,
        entry ? text(MeetingDay::whenText(entry->relativeTime, entry->date, library_->now())) : QString());
    changed |= replaced(durationLabel_, entry ? text(entry->durationLabel) : QString());
    changed |= replaced(transcriptionFailure_,
        entry && entry->transcriptionFailure ? text(transcriptionFailedText(*entry->transcriptionFailure)) : QString());
    const bool basic = entry && entry->speakersFromBasicDetection;
    changed |= replaced(speakersFromBasicDetection_, basic);
    QString advice;
    if (basic) {
        // Without a processing area the text is empty, which selects the general wording below.
        const QString models = processing_ ? processing_->speakerModelsAdviceText() : QString();
        advice = models.isEmpty()
            // The models also give way to basic detection when they hear no speech.
            ? QStringLiteral("These speakers come from basic detection: the speaker models could not load, or heard "
                             "no speech, when this meeting was processed.")
            : QStringLiteral("These speakers come from basic detection. ") + models;
    }
    changed |= replaced(basicDetectionAdvice_, std::move(advice));
    if (changed)
        emit entryChanged();
    // Runs even when nothing above changed, because the answer is worked out from the whole entry
    // and not just the fields shown.
    readLacksTranscript();
}

void MeetingPageModel::readLacksTranscript()
{
    const RecordingDisplay* entry = listedEntry();
    // False for an unlisted recording or without a processing area. It has its own signal because
    // both the entry and the transcript can change it.
    if (replaced(lacksTranscript_, entry && processing_ && processing_->lacksTranscript(*entry)))
        emit lacksTranscriptChanged();
}

void MeetingPageModel::readTranscript()
{
    // Empty fallbacks keep both pointers valid, so a recording without a transcript or stored
    // names takes the same path as one with them.
    static const std::vector<TranscriptTurn> none;
    static const SpeakerMap<std::string> unnamed;
    const std::vector<TranscriptTurn>* turns = &none;
    const SpeakerMap<std::string>* names = &unnamed;
    if (library_ && id_) {
        const auto& transcripts = library_->transcriptByRecording();
        if (const auto it = transcripts.find(*id_); it != transcripts.end())
            turns = &it->second;
        const auto& stored = library_->speakerNamesByRecording();
        if (const auto it = stored.find(*id_); it != stored.end())
            names = &it->second;
    }
    bool changed = replaced(turns_, library_ ? library_->transcriptTurns(recordingIDText_) : QVariantList());
    changed |= replaced(speakerCount_, static_cast<int>(MeetingPageRules::detectedSpeakerCount(*turns)));
    auto speakers = speakerNamesOf(*turns, *names);
    changed |= replaced(speakerNames_, std::move(speakers.names));
    changed |= replaced(speakerIDs_, std::move(speakers.ids));
    changed |= replaced(hasSpeech_, processing_ && id_ && processing_->hasUsableTranscript(*id_));
    if (changed)
        emit transcriptChanged();
    // A transcript can arrive without any change to the entry, so the check is repeated here.
    readLacksTranscript();
}

void MeetingPageModel::readNotes()
{
    const NotesContent* notes = nullptr;
    if (library_ && id_) {
        const auto& stored = library_->notesByRecording();
        if (const auto it = stored.find(*id_); it != stored.end())
            notes = &it->second;
    }
    // Missing notes and empty notes look the same from here on: both give an empty string.
    bool changed = replaced(typedNotes_, notes ? text(notes->typed) : QString());
    changed |= replaced(enhancedNotes_, notes && notes->enhanced ? text(*notes->enhanced) : QString());
    // Stored before the shared signal, so listeners find line numbers that belong to the enhanced
    // text they read.
    changed |= replaced(editedLines_, editedLinesOf(notes));
    if (changed)
        emit notesChanged();
}

void MeetingPageModel::readBanner()
{
    // id_ is tested first because two empty optionals compare equal: without a recording, an idle
    // area could otherwise look busy with this one.
    const bool summarizes = id_ && processing_ && processing_->summarizingRecordingID() == id_;
    const bool drafts = id_ && knowledge_ && knowledge_->draftingEmailRecordingID() == id_;
    if (replaced(bannerText_, bannerTextFor(summarizes, drafts)))
        emit bannerTextChanged();
}

void MeetingPageModel::readBadge()
{
    // Does not depend on the recording, only on the AI area.
    if (replaced(badgeModelName_, ai_ ? ai_->activeLocalModelName() : QString()))
        emit badgeModelNameChanged();
}

void MeetingPageModel::readNotesAdvice()
{
    // Advice, fix and label come from the same failure and are cleared together when there is
    // none.
    const NotesFailure* failure = processing_ && id_ ? processing_->notesFailure(*id_) : nullptr;
    bool changed = replaced(notesAdvice_, failure ? text(failure->advice()) : QString());
    changed |= replaced(notesFix_, failure ? QString::fromLatin1(NotesFailure::fixOf(failure->cause)) : QString());
    changed |= replaced(notesFixLabel_, failure ? QString::fromLatin1(NotesFailure::fixLabelOf(failure->cause)) : QString());
    if (changed)
        emit notesAdviceChanged();
}

// ---- QML forms ------------------------------------------------------------------------------

QStringList MeetingPageModel::speakerChipNames() const
{
    return MeetingPageRules::speakerChipNames(speakerNames_);
}

QList<int> MeetingPageModel::speakerChipIDs() const
{
    // Cuts the ids to the number of chips, counted from the front, so each chip's position finds
    // its speaker's id. mid() returns what there is when fewer ids remain.
    return speakerIDs_.mid(0, speakerChipNames().size());
}

QList<int> MeetingPageModel::editedLines() const
{
    // Ascending, as the set is ordered. "Nothing to compare" and "nothing edited" both become an
    // empty list here.
    QList<int> lines;
    if (editedLines_)
        for (const int64_t line : *editedLines_)
            lines << static_cast<int>(line);
    return lines;
}

} // namespace vondrel
