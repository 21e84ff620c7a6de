#pragma once

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/SpeakerMap.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondrel {

struct TranscriptTurn;

// The meeting page's rules as pure functions: what the live view, the page,
// its notes and the transcript panel show for given values. QML reaches
// them as a singleton; the page's models call the static forms.
class MeetingPageRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // ---- The live recording view and the page's live card ------------------

    // A row of the live transcript: its turn's index in the transcript, and
    // whether that turn equals the transcript's last one in every field (the
    // newest line stands out).
    struct LiveTurnRow {
        std::size_t index;
        bool emphasised;

        bool operator==(const LiveTurnRow&) const = default;
    };
    // The last four turns (all of them when fewer), oldest first.
    static std::vector<LiveTurnRow> liveTurnRows(const std::vector<TranscriptTurn>& turns);
    // The number of distinct speakers over every turn, shown or not.
    static int64_t detectedSpeakerCount(const std::vector<TranscriptTurn>& turns);
    // The QML forms over the library's transcriptTurns(): rows as
    // {id, speakerLocalID, text, emphasised}; items that are no turn are skipped.
    Q_INVOKABLE static QVariantList liveTurnRows(const QVariantList& turns);
    Q_INVOKABLE static qint64 detectedSpeakerCount(const QVariantList& turns);
    // What the recording's source is called where a word is wanted ("System
    // Audio", "Mic", "Phone Call", "Upload"); empty for an unknown source.
    Q_INVOKABLE static QString sourceLabel(const QString& source);
    // An insight's symbol colour: tomato for "Action Item", violet for "Key
    // Point", by exact comparison; `otherColor` for anything else.
    Q_INVOKABLE static QColor suggestionColor(const QString& category, const QColor& otherColor);
    // The live card's running time, with " paused" while paused.
    Q_INVOKABLE static QString liveStatusText(qint64 elapsedSeconds, bool paused);

    // (end of the live rules)

    // ---- The page: title, details and speakers -----------------------------

    // The chip row shows the first six names.
    Q_INVOKABLE static QStringList speakerChipNames(const QStringList& names);
    // "1 speaker", "3 speakers"; empty without speakers.
    Q_INVOKABLE static QString speakerCountText(int count);
    // The transcript card's badge: "1 turn", "2 turns".
    Q_INVOKABLE static QString turnCountText(int count);

    // (end of the page rules)

    // ---- The notes section ---------------------------------------------------

    // The notes column: the split's whole width without a summary, else its
    // share of it, never narrower than 200.
    Q_INVOKABLE static double notesColumnWidth(double splitWidth, double dividerPosition, bool hasSummary);
    // The summary column: the rest less the divider's 4, never narrower than
    // 200. Below 404 the two columns and the divider overflow the split.
    Q_INVOKABLE static double summaryColumnWidth(double splitWidth, double dividerPosition);
    // (The divider's drag is MainWindowRules::notesDividerPosition.)
    // The editors' font, not scaled by zoom.
    Q_INVOKABLE static QFont notesEditorFont();

    // (end of the notes rules)

    // ---- The transcript panel and the player ----------------------------------

    // A player time as minutes and seconds ("62:05"); a time that is
    // negative or not finite reads "0:00", one past int64 the largest.
    Q_INVOKABLE static QString formatPlaybackTime(double seconds);
    // The turn being played: the last whose start is not after `time`;
    // none while stopped at 0 or before the first start.
    static std::optional<size_t> currentTurnIndex(const std::vector<TranscriptTurn>& turns, bool isPlaying, double time);
    // Elapsed over total, not clamped to 1; 0 without a length.
    static double playbackProgress(double time, double duration);
    // Fifteen seconds back, not before the start.
    static double skipBackTarget(double time);
    // Fifteen seconds on, not past the end.
    static double skipForwardTarget(double time, double duration);
    // Where a press `x` points into a bar `width` wide, as a fraction 0...1.
    Q_INVOKABLE static double barFraction(double x, double width);
    // One (speaker id, label) per speaker in order of first speech, the
    // label its first turn's.
    static std::vector<std::pair<int64_t, std::string>> speakerChipLabels(const std::vector<TranscriptTurn>& turns);
    // The stored name, else "Speaker <id + 1>".
    static std::string speakerDisplayName(int64_t speakerID, const SpeakerMap<std::string>& names);
    // The two speakers a merge joins: the picks, where a pick that is not
    // one of `speakerIDs` (-1 among them) stands for the first and second
    // speaker; none when they are the same or there are fewer than two
    // speakers.
    static std::optional<std::pair<int64_t, int64_t>> mergePair(
        int64_t from, int64_t into, const std::vector<int64_t>& speakerIDs);

    // (end of the panel rules)
};

} // namespace vondrel
