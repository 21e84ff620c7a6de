/*
 * Works out what the meeting page displays from the values passed in, keeping nothing between
 * calls. The QML forms of the live rules first decode their list into transcript turns and then
 * hand it to the typed overloads, so both kinds of caller get one rule. The rest are small
 * independent calculations for labels, column widths, playback positions and the pair of speakers
 * to merge. Unusable input gets a neutral result, such as an empty text, zero or no value, rather
 * than an error passed to the caller.
 */
#include "VondrelMac/MeetingPage/MeetingPageRules.h"

#include "VondrelCore/Support/CountText.h"

#include "Platform/Values/RawValueTable.h"
#include "Platform/Values/Json.h"
#include "VondrelCore/Records/RecordingSource.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/ContentView/MainWindowRules.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace vondrel {

// ---- The live recording view and the page's live card ------------------------

namespace {

// A turn as the library hands it to QML (TranscriptTurn's JSON keys); none
// when an item lacks a key or holds a wrong type.
std::optional<TranscriptTurn> liveTurnFromItem(const QVariant& item)
{
    // The item goes through JSON text so that the record's own from_json does the decoding and the
    // keys are not listed again here. A variant that holds no map becomes an empty object.
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(item.toMap())).toJson(QJsonDocument::Compact);
    try {
        TranscriptTurn turn;
        from_json(platform::parseJson(text.toStdString()), turn);
        return turn;
    } catch (const std::exception&) {
        // One bad item costs only its own row, as the exception ends here and the caller goes on
        // with the next item.
        return std::nullopt;
    }
}

std::vector<TranscriptTurn> liveTurnsFromItems(const QVariantList& items)
{
    std::vector<TranscriptTurn> turns;
    turns.reserve(static_cast<std::size_t>(items.size()));
    for (const auto& item : items)
        if (auto turn = liveTurnFromItem(item))
            turns.push_back(std::move(*turn));
    return turns;
}

} // namespace

std::vector<MeetingPageRules::LiveTurnRow> MeetingPageRules::liveTurnRows(const std::vector<TranscriptTurn>& turns)
{
    constexpr std::size_t shown = 4;
    std::vector<LiveTurnRow> rows;
    // The size is compared before subtracting because the type is unsigned: 3 - 4 would wrap to a
    // huge index. With 10 turns the rows are 6 to 9, with 3 turns 0 to 2.
    const std::size_t first = turns.size() > shown ? turns.size() - shown : 0;
    // The comparison is by value, so an earlier row that equals the last turn is emphasised too.
    // For an empty transcript the loop body never runs, so back() is not called on an empty
    // vector.
    for (std::size_t i = first; i < turns.size(); ++i)
        rows.push_back({i, turns[i] == turns.back()});
    return rows;
}

int64_t MeetingPageRules::detectedSpeakerCount(const std::vector<TranscriptTurn>& turns)
{
    std::set<int64_t> speakers;
    for (const auto& turn : turns)
        speakers.insert(turn.speakerLocalID);
    return static_cast<int64_t>(speakers.size());
}

QVariantList MeetingPageRules::liveTurnRows(const QVariantList& items)
{
    // Row indexes count the decoded turns, not `items`. Once an item is skipped the two lists no
    // longer line up, so look turns up in this vector only.
    const auto turns = liveTurnsFromItems(items);
    QVariantList rows;
    for (const auto& row : liveTurnRows(turns)) {
        const auto& turn = turns[row.index];
        rows << QVariantMap{{"id", QString::fromStdString(turn.id.toString())}, {"speakerLocalID", qint64(turn.speakerLocalID)},
            {"text", QString::fromStdString(turn.text)}, {"emphasised", row.emphasised}};
    }
    return rows;
}

qint64 MeetingPageRules::detectedSpeakerCount(const QVariantList& items)
{
    return detectedSpeakerCount(liveTurnsFromItems(items));
}

QString MeetingPageRules::sourceLabel(const QString& source)
{
    const auto kind = platform::fromRawValue<RecordingSource>(source.toStdString());
    if (!kind)
        return {};
    // Without a default case, compilers that check enum switches can report a source added later
    // without a label here.
    switch (*kind) {
    case RecordingSource::macSystem:
        return QStringLiteral("System Audio");
    case RecordingSource::iosMic:
        return QStringLiteral("Mic");
    case RecordingSource::iosPhoneCall:
        return QStringLiteral("Phone Call");
    case RecordingSource::upload:
        return QStringLiteral("Upload");
    }
    return {};
}

QColor MeetingPageRules::suggestionColor(const QString& category, const QColor& otherColor)
{
    // Case and spacing count: "action item" falls through to `otherColor`.
    if (category == QLatin1String("Action Item"))
        return VondrelColors::tomato();
    if (category == QLatin1String("Key Point"))
        return VondrelColors::violet();
    return otherColor;
}

QString MeetingPageRules::liveStatusText(qint64 elapsedSeconds, bool paused)
{
    const QString time = MainWindowRules::elapsedTimeLabel(elapsedSeconds);
    return paused ? time + QStringLiteral(" paused") : time;
}

// (end of the live rules)

// ---- The page: title, details and speakers -----------------------------------

QStringList MeetingPageRules::speakerChipNames(const QStringList& names)
{
    // mid() stops at the end of the list, so fewer than six names come back whole.
    return names.mid(0, 6);
}

QString MeetingPageRules::speakerCountText(int count)
{
    return count < 1 ? QString() : QString::fromStdString(countText(count, "speaker", "speakers"));
}

QString MeetingPageRules::turnCountText(int count)
{
    return QString::fromStdString(countText(count, "turn", "turns"));
}

// (end of the page rules)

// ---- The notes section ---------------------------------------------------------

namespace {
// Only the summary column gives up this width. At 1000 wide and a position of 0.6 the notes get
// 600 and the summary 400 - 4 = 396, which with the divider fills the split exactly.
constexpr double kNotesDividerWidth = 4;
} // namespace

double MeetingPageRules::notesColumnWidth(double splitWidth, double dividerPosition, bool hasSummary)
{
    if (!hasSummary)
        return splitWidth;
    return std::max(splitWidth * dividerPosition, MainWindowRules::notesPaneMinimumWidth);
}

double MeetingPageRules::summaryColumnWidth(double splitWidth, double dividerPosition)
{
    return std::max(splitWidth * (1 - dividerPosition) - kNotesDividerWidth, MainWindowRules::notesPaneMinimumWidth);
}

QFont MeetingPageRules::notesEditorFont() { return notesEditorDefaults().font; }

// (end of the notes rules)

// ---- The transcript panel and the player ----------------------------------------

QString MeetingPageRules::formatPlaybackTime(double seconds)
{
    // Infinity is caught here as well, so it reads as zero and not as the largest time.
    if (!std::isfinite(seconds) || seconds < 0)
        return MainWindowRules::elapsedTimeLabel(0);
    // 2^63 is the first double past int64; converting it would be undefined.
    constexpr double pastInt64 = 9223372036854775808.0;
    // The cast drops the fraction: 3725.9 becomes 3725, shown as "62:05".
    const qint64 whole = seconds >= pastInt64 ? std::numeric_limits<qint64>::max() : static_cast<qint64>(seconds);
    return MainWindowRules::elapsedTimeLabel(whole);
}

std::optional<size_t> MeetingPageRules::currentTurnIndex(const std::vector<TranscriptTurn>& turns, bool isPlaying, double time)
{
    // A player paused at 30 seconds keeps its current turn, and one playing at exactly 0 can
    // already have one.
    if (!isPlaying && !(time > 0))
        return std::nullopt;
    // Searching from the end makes the later of two turns with the same start win. End times play
    // no part, so a turn stays current through the silence after it: with starts 0, 5 and 12, a
    // time of 7 gives index 1. The decrement sits in the condition because an unsigned index can't
    // go below zero.
    for (size_t index = turns.size(); index-- > 0;)
        if (turns[index].startSec <= time)
            return index;
    return std::nullopt;
}

double MeetingPageRules::playbackProgress(double time, double duration)
{
    return duration > 0 ? time / duration : 0;
}

double MeetingPageRules::skipBackTarget(double time)
{
    // From 40 this gives 25, from 10 it gives 0.
    return time - 15 >= 0 ? time - 15 : 0;
}

double MeetingPageRules::skipForwardTarget(double time, double duration)
{
    return time + 15 < duration ? time + 15 : duration;
}

double MeetingPageRules::barFraction(double x, double width)
{
    // The negated test also catches a NaN width, which `width <= 0` would let through to the
    // division.
    if (!(width > 0))
        return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

std::vector<std::pair<int64_t, std::string>> MeetingPageRules::speakerChipLabels(const std::vector<TranscriptTurn>& turns)
{
    std::vector<std::pair<int64_t, std::string>> chips;
    std::set<int64_t> seen;
    // insert() reports true only for an id not met before, so a later turn with another label does
    // not change the chip. Speakers 2, 0, 2 give chips for 2 and 0.
    for (const auto& turn : turns)
        if (seen.insert(turn.speakerLocalID).second)
            chips.emplace_back(turn.speakerLocalID, turn.speakerLabel);
    return chips;
}

std::string MeetingPageRules::speakerDisplayName(int64_t speakerID, const SpeakerMap<std::string>& names)
{
    const auto name = names.find(speakerID);
    // A stored name is used as it is, even when it is empty; only a missing entry gets the
    // numbered label.
    return name != names.end() ? name->second : TranscriptTurn::speakerLabelFor(speakerID);
}

std::optional<std::pair<int64_t, int64_t>> MeetingPageRules::mergePair(
    int64_t from, int64_t into, const std::vector<int64_t>& speakerIDs)
{
    // The defaults below read the first two entries, so this test must come before them.
    if (speakerIDs.size() < 2)
        return std::nullopt;
    // A pick this meeting does not have (one made on another meeting's page)
    // is shown by its picker as the default, so it counts as that.
    const auto picked = [&](int64_t pick, int64_t fallback) {
        return std::find(speakerIDs.begin(), speakerIDs.end(), pick) != speakerIDs.end() ? pick : fallback;
    };
    const int64_t source = picked(from, speakerIDs[0]);
    const int64_t target = picked(into, speakerIDs[1]);
    // Compared after the defaults are filled in, since a default can collide with a real pick. For
    // speakers 0, 1, 2, picks of -1 and -1 give (0, 1), but 1 and -1 both mean speaker 1 and give
    // none.
    if (source == target)
        return std::nullopt;
    return std::pair(source, target);
}

// (end of the panel rules)

} // namespace vondrel
