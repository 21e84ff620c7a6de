#pragma once

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/SpeakerMap.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondrel {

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

    // (end of the live rules)

    // ---- The page: title, details and speakers -----------------------------

    // (end of the page rules)

    // ---- The notes section ---------------------------------------------------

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
    // The two speakers a merge joins: the picks, -1 standing for the first
    // and second speaker; none when they are the same or there are fewer
    // than two speakers.
    static std::optional<std::pair<int64_t, int64_t>> mergePair(
        int64_t from, int64_t into, const std::vector<int64_t>& speakerIDs);

    // (end of the panel rules)
};

} // namespace vondrel
