/*
 * Answers the main window's questions about chat modes, sidebar filters, zoom, the notes divider,
 * date and time labels, and speakers. Most answers are computed from the arguments alone; only the
 * speaker lookup reads the library. That lookup passes through three overloads: the first parses
 * the id, the second checks that there is a library, and the third searches the transcript.
 */
#include "VondrelMac/ContentView/MainWindowRules.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/DateText.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/ContentView/ChatMode.h"
#include "VondrelMac/ContentView/SidebarFilter.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/State/AppState.h"

#include <algorithm>
#include <cmath>

namespace vondrel {

namespace {

// The strings follow the order of allCases. The length is passed along with the data, so no
// terminating zero is relied on.
template <typename Enum>
QStringList rawValues()
{
    QStringList out;
    for (Enum value : allCases<Enum>) {
        const auto raw = rawValue(value);
        out << QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    return out;
}

} // namespace

MainWindowRules::MainWindowRules(const LibraryArea* library, QObject* parent)
    : QObject(parent)
    , library_(library)
{
}

MainWindowRules* MainWindowRules::create(QQmlEngine* engine, QJSEngine*)
{
    // The engine owns what create() returns.
    const AppState* state = AppState::create(engine, nullptr);
    // Without a state the library is null, and the speaker lookup then answers false.
    return new MainWindowRules(state ? state->libraryArea() : nullptr);
}

QStringList MainWindowRules::chatModes()
{
    return rawValues<ChatMode>();
}

QStringList MainWindowRules::sidebarFilters()
{
    return rawValues<SidebarFilter>();
}

QString MainWindowRules::emptyListHeading(const QString& filter, const QString& value)
{
    // An unknown filter is treated as all, which breaks out to the general heading at the end.
    switch (fromRawValue<SidebarFilter>(filter.toStdString()).value_or(SidebarFilter::all)) {
    case SidebarFilter::folder: return QStringLiteral("This folder is empty.");
    case SidebarFilter::calls: return QStringLiteral("No calls yet.");
    case SidebarFilter::memos: return QStringLiteral("No voice memos yet.");
    case SidebarFilter::person: return QStringLiteral("No recordings with %1.").arg(value);
    case SidebarFilter::all: break;
    }
    return QStringLiteral("Your library is empty.");
}

double MainWindowRules::zoomedIn(double level)
{
    // A step that would cross the limit lands exactly on it.
    return std::min(zoomMaxValue, level + zoomStepValue);
}

double MainWindowRules::zoomedOut(double level)
{
    return std::max(zoomMinValue, level - zoomStepValue);
}

bool MainWindowRules::isChatMode(const QString& text)
{
    return fromRawValue<ChatMode>(text.toStdString()).has_value();
}

bool MainWindowRules::chatExpandedAfterChoosing(const QString& mode, bool expanded)
{
    const auto chosen = fromRawValue<ChatMode>(mode.toStdString());
    // Choosing bottom, or passing an unknown mode, never collapses an open conversation; it leaves
    // the flag as it was.
    return expanded || chosen == ChatMode::sidebar || chosen == ChatMode::full;
}

double MainWindowRules::notesDividerPosition(double x, double width, double current)
{
    // The width is a divisor below, so a zero, negative or non-finite one keeps the current
    // position.
    if (!std::isfinite(width) || width <= 0 || !std::isfinite(x))
        return current;
    // The lower limit goes last: below 400 points the first pane keeps its 200.
    const double margin = notesPaneMinimumWidth / width;
    // The result is a fraction of the width. At 1000 points the margin is 0.2, so x = 100 gives
    // 0.2 and x = 900 gives 0.8. At 300 points the limits cross, 0.67 against 0.33, and the outer
    // max picks 0.67, which is 200 points.
    return std::max(margin, std::min(x / width, 1 - margin));
}

QString MainWindowRules::elapsedTimeLabel(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    // Minutes are not split into hours: 125 gives "2:05" and 3725 gives "62:05". Negative input
    // has already become 0 and gives "0:00".
    return QString::asprintf("%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

QString MainWindowRules::homeDateText(const QDateTime& now)
{
    return QString::fromStdString(homeDateText(platform::dateFromMillisecondsSince1970(double(now.toMSecsSinceEpoch())), {}));
}

std::string MainWindowRules::homeDateText(platform::Date now, std::string_view locale)
{
    return platform::formatDate(now, "MMMM d, yyyy", locale);
}

bool MainWindowRules::recordingHasSpeakerNamed(const QString& recordingID, const QString& name) const
{
    // Text that is no valid UUID gives an empty optional, and the answer is false without a
    // search.
    const auto id = platform::Uuid::fromString(recordingID.toStdString());
    return id && recordingHasSpeakerNamed(*id, name.toStdString());
}

bool MainWindowRules::recordingHasSpeakerNamed(const platform::Uuid& recordingID, std::string_view name) const
{
    return library_ && recordingHasSpeakerNamed(*library_, recordingID, name);
}

bool MainWindowRules::recordingHasSpeakerNamed(const LibraryArea& library, const platform::Uuid& recordingID, std::string_view name)
{
    const auto& transcripts = library.transcriptByRecording();
    const auto transcript = transcripts.find(recordingID);
    // Stored speaker names alone are not enough: without a transcript the answer is false.
    if (transcript == transcripts.end())
        return false;
    const auto& allNames = library.speakerNamesByRecording();
    // This may be the end iterator, so the lambda tests it before reading the names.
    const auto names = allNames.find(recordingID);
    // A stored name replaces the turn's own label. If a speaker labelled "Speaker 1" is stored as
    // "Ana", that turn matches "Ana" and no longer "Speaker 1"; the label counts only for speakers
    // with no stored name.
    return std::ranges::any_of(transcript->second, [&](const TranscriptTurn& turn) {
        if (names != allNames.end())
            if (const auto stored = names->second.find(turn.speakerLocalID); stored != names->second.end())
                return platform::canonicallyEqual(stored->second, name);
        return platform::canonicallyEqual(turn.speakerLabel, name);
    });
}

} // namespace vondrel
