#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelMac/Records/SpeakerMap.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondrel {

class AIArea;
class KnowledgeArea;
class LibraryArea;
class ProcessingArea;
struct NotesContent;
struct RecordingDisplay;
struct TranscriptTurn;

// What the meeting page shows of one recording, read from the areas: its
// entry, its transcript's turns and speakers, its notes and the banner and
// badge of its notes section. QML sets the areas and the recording's id; the
// model reads again on the change signals of the parts it shows and only
// announces a group of values when one of them changed. It holds no view state.
class MeetingPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("VondrelMac/AI/AIArea.h")
    Q_MOC_INCLUDE("VondrelMac/Knowledge/KnowledgeArea.h")
    Q_MOC_INCLUDE("VondrelMac/Library/LibraryArea.h")
    Q_MOC_INCLUDE("VondrelMac/Processing/ProcessingArea.h")
    Q_PROPERTY(vondrel::LibraryArea* library READ library WRITE setLibrary NOTIFY areasChanged)
    Q_PROPERTY(vondrel::ProcessingArea* processing READ processing WRITE setProcessing NOTIFY areasChanged)
    Q_PROPERTY(vondrel::KnowledgeArea* knowledge READ knowledge WRITE setKnowledge NOTIFY areasChanged)
    Q_PROPERTY(vondrel::AIArea* ai READ ai WRITE setAI NOTIFY areasChanged)
    Q_PROPERTY(QString recordingID READ recordingID WRITE setRecordingID NOTIFY recordingIDChanged)

    // The library's entry; all empty when it lists no such recording.
    Q_PROPERTY(bool isListed READ isListed NOTIFY entryChanged)
    Q_PROPERTY(QString title READ title NOTIFY entryChanged)
    // RecordingSource's raw value.
    Q_PROPERTY(QString source READ source NOTIFY entryChanged)
    Q_PROPERTY(QString relativeTime READ relativeTime NOTIFY entryChanged)
    // The time as the header tells it: the stored clock time, after the day
    // on any day but the recording's own (MeetingDay::whenText).
    Q_PROPERTY(QString whenText READ whenText NOTIFY entryChanged)
    Q_PROPERTY(QString durationLabel READ durationLabel NOTIFY entryChanged)
    // "Transcription failed: " and why, while the file has no transcript
    // because its transcription failed; else "".
    Q_PROPERTY(QString transcriptionFailure READ transcriptionFailure NOTIFY entryChanged)
    // The speakers came from the basic detection that stands in for the
    // speaker models; then the sentence that says so and what comes next.
    Q_PROPERTY(bool speakersFromBasicDetection READ speakersFromBasicDetection NOTIFY entryChanged)
    Q_PROPERTY(QString basicDetectionAdvice READ basicDetectionAdvice NOTIFY entryChanged)

    // The turns with the speakers' given names, as LibraryArea::transcriptTurns gives them.
    Q_PROPERTY(QVariantList turns READ turns NOTIFY transcriptChanged)
    Q_PROPERTY(int turnCount READ turnCount NOTIFY transcriptChanged)
    Q_PROPERTY(int speakerCount READ speakerCount NOTIFY transcriptChanged)
    // Every named speaker, in order of first speech ("Me" left out).
    Q_PROPERTY(QStringList speakerNames READ speakerNames NOTIFY transcriptChanged)
    // The ones the chip row shows.
    Q_PROPERTY(QStringList speakerChipNames READ speakerChipNames NOTIFY transcriptChanged)
    // The speaker id of each chip, by which it takes the colour the
    // transcript gives that speaker.
    Q_PROPERTY(QList<int> speakerChipIDs READ speakerChipIDs NOTIFY transcriptChanged)
    // The transcript holds speech (not only silence).
    Q_PROPERTY(bool hasSpeech READ hasSpeech NOTIFY transcriptChanged)
    // The meeting's audio is there but gave no usable transcript, and no
    // transcription is under way or failed: a library written before the
    // marks, or a transcript stored empty. Regenerate transcribes it.
    Q_PROPERTY(bool lacksTranscript READ lacksTranscript NOTIFY lacksTranscriptChanged)

    Q_PROPERTY(QString typedNotes READ typedNotes NOTIFY notesChanged)
    Q_PROPERTY(QString enhancedNotes READ enhancedNotes NOTIFY notesChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY notesChanged)
    // Empty when nothing is marked, also when hasEditedLines is false.
    Q_PROPERTY(QList<int> editedLines READ editedLines NOTIFY notesChanged)
    Q_PROPERTY(bool hasEditedLines READ hasEditedLines NOTIFY notesChanged)

    // "" while no banner shows.
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerTextChanged)
    // "" while no badge shows.
    Q_PROPERTY(QString badgeModelName READ badgeModelName NOTIFY badgeModelNameChanged)
    // Why notes made unasked were not written, and where that is fixed
    // ("modelHub", "settings" or "" when trying again is all) with the
    // fix's button text; empty while nothing failed.
    Q_PROPERTY(QString notesAdvice READ notesAdvice NOTIFY notesAdviceChanged)
    Q_PROPERTY(QString notesFix READ notesFix NOTIFY notesAdviceChanged)
    Q_PROPERTY(QString notesFixLabel READ notesFixLabel NOTIFY notesAdviceChanged)

public:
    explicit MeetingPageModel(QObject* parent = nullptr);

    LibraryArea* library() const { return library_; }
    void setLibrary(LibraryArea* library);
    ProcessingArea* processing() const { return processing_; }
    void setProcessing(ProcessingArea* processing);
    KnowledgeArea* knowledge() const { return knowledge_; }
    void setKnowledge(KnowledgeArea* knowledge);
    AIArea* ai() const { return ai_; }
    void setAI(AIArea* ai);
    const QString& recordingID() const { return recordingIDText_; }
    void setRecordingID(const QString& id);

    bool isListed() const { return isListed_; }
    const QString& title() const { return title_; }
    const QString& source() const { return source_; }
    const QString& relativeTime() const { return relativeTime_; }
    const QString& whenText() const { return whenText_; }
    const QString& durationLabel() const { return durationLabel_; }
    const QString& transcriptionFailure() const { return transcriptionFailure_; }
    bool speakersFromBasicDetection() const { return speakersFromBasicDetection_; }
    const QString& basicDetectionAdvice() const { return basicDetectionAdvice_; }
    const QVariantList& turns() const { return turns_; }
    int turnCount() const { return static_cast<int>(turns_.size()); }
    int speakerCount() const { return speakerCount_; }
    const QStringList& speakerNames() const { return speakerNames_; }
    QStringList speakerChipNames() const;
    QList<int> speakerChipIDs() const;
    bool hasSpeech() const { return hasSpeech_; }
    bool lacksTranscript() const { return lacksTranscript_; }
    const QString& typedNotes() const { return typedNotes_; }
    const QString& enhancedNotes() const { return enhancedNotes_; }
    bool hasSummary() const { return !enhancedNotes_.isEmpty(); }
    QList<int> editedLines() const;
    bool hasEditedLines() const { return editedLines_.has_value(); }
    // The marked lines; none (not an empty set) when nothing can be marked.
    const std::optional<std::set<int64_t>>& editedLineSet() const { return editedLines_; }
    const QString& bannerText() const { return bannerText_; }
    const QString& badgeModelName() const { return badgeModelName_; }
    const QString& notesAdvice() const { return notesAdvice_; }
    const QString& notesFix() const { return notesFix_; }
    const QString& notesFixLabel() const { return notesFixLabel_; }

    // ---- The rules, over the library's values --------------------------------------
    // The names in the order their speakers first speak: the stored name of
    // the id, else the label of its first turn. A name "Me" is left out (its
    // id still counts as met); two ids with one name give two entries. Each
    // name's speaker id is at its place in `ids`.
    struct NamedSpeakers {
        QStringList names;
        QList<int> ids;
    };
    static NamedSpeakers speakerNamesOf(const std::vector<TranscriptTurn>& turns, const SpeakerMap<std::string>& stored);
    // The lines of the summary changed from the generated one: none unless
    // the notes have a non-empty original and a summary.
    static std::optional<std::set<int64_t>> editedLinesOf(const NotesContent* notes);
    // The notes banner of this page: only while this meeting's summary or
    // e-mail is being made; the e-mail wins.
    static QString bannerTextFor(bool summarizesThis, bool draftsEmailOfThis);

signals:
    void areasChanged();
    void recordingIDChanged();
    void entryChanged();
    void lacksTranscriptChanged();
    void transcriptChanged();
    void notesChanged();
    void bannerTextChanged();
    void badgeModelNameChanged();
    void notesAdviceChanged();

private:
    void connectAreas();
    void readAll();
    const RecordingDisplay* listedEntry() const;
    void readEntry();
    void readLacksTranscript();
    void readTranscript();
    void readNotes();
    void readBanner();
    void readBadge();
    void readNotesAdvice();

    QPointer<LibraryArea> library_;
    QPointer<ProcessingArea> processing_;
    QPointer<KnowledgeArea> knowledge_;
    QPointer<AIArea> ai_;
    std::vector<QMetaObject::Connection> connections_;
    QString recordingIDText_;
    std::optional<platform::Uuid> id_;

    bool isListed_ = false;
    QString title_;
    QString source_;
    QString relativeTime_;
    QString whenText_;
    QString durationLabel_;
    QString transcriptionFailure_;
    bool speakersFromBasicDetection_ = false;
    QString basicDetectionAdvice_;
    QVariantList turns_;
    int speakerCount_ = 0;
    QStringList speakerNames_;
    QList<int> speakerIDs_;
    bool hasSpeech_ = false;
    bool lacksTranscript_ = false;
    QString typedNotes_;
    QString enhancedNotes_;
    std::optional<std::set<int64_t>> editedLines_;
    QString bannerText_;
    QString badgeModelName_;
    QString notesAdvice_;
    QString notesFix_;
    QString notesFixLabel_;
};

} // namespace vondrel
