/*
 * Turns records, model replies and audio into what the app shows or stores, and puts lists in
 * display order. The functions keep no state between calls apart from one compiled expression, and
 * the sorts work on their own copy of the list. Text comes in and goes out as UTF-8 but is handled
 * as QString in between, so that blanks, characters and collation follow Unicode; offsets inside
 * are therefore UTF-16 units or whole characters, never bytes.
 */
#include "VondrelMac/Records/DisplayUtilities.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelCore/Theme/VondrelFonts.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QFontDatabase>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <ctime>
#include <limits>

namespace vondrel {

namespace {

// The size is passed along because a string_view need not end in a null.
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Offsets (in UTF-16 units) of the grapheme boundaries of `text`, 0 and the
// end included; with `until`, only as far as the first boundary past that
// offset or `most` characters, whichever comes first (the end is then left
// out when not reached).
std::vector<qsizetype> graphemeBoundaries(
    const QString& text, qsizetype until = std::numeric_limits<qsizetype>::max(), size_t most = SIZE_MAX)
{
    // The list holds one entry more than the characters counted: "abc" with `most` 2 gives 0, 1,
    // 2, and an empty text gives just 0. Callers rely on this when they take size() - 1 as the
    // count.
    std::vector<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (boundaries.back() <= until && boundaries.size() <= most && finder.toNextBoundary() != -1)
        boundaries.push_back(finder.position());
    // Adds the end only when the finder ran out of boundaries, not when one of the two limits
    // stopped the loop.
    if (boundaries.back() != text.size() && boundaries.back() <= until && boundaries.size() <= most)
        boundaries.push_back(text.size());
    return boundaries;
}

// The text with each run of blanks that holds a line break made one space:
// a snippet shown on two lines then holds its match however many lines the
// text around it had.
QString onOneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        bool breaks = false;
        while (end < text.size() && text[end].isSpace()) {
            breaks |= text[end] == u'\n' || text[end] == u'\r' || text[end] == QChar(0x2028) || text[end] == QChar(0x2029);
            ++end;
        }
        if (end == i) {
            line += text[i++];
            continue;
        }
        // "a \n b" becomes "a b", while two spaces without a line break stay two.
        line += breaks ? QString(u' ') : text.mid(i, end - i);
        i = end;
    }
    return line;
}

bool startsWith(const QString& line, std::initializer_list<const char*> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return line.startsWith(QLatin1String(p)); });
}

// Other blanks, such as a no-break space, are kept at the ends.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

std::string formatDuration(int64_t seconds)
{
    const int64_t hours = seconds / 3600;
    const int64_t minutes = (seconds % 3600) / 60;
    const int64_t rest = seconds % 60;
    // Only the two largest units are shown: 59 gives "59s", 60 gives "1m 0s" and 3725 gives "1h
    // 2m", its 5 seconds dropped.
    if (seconds < 60)
        return std::to_string(rest) + "s";
    if (seconds < 3600)
        return std::to_string(minutes) + "m " + std::to_string(rest) + "s";
    return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
}

// Finds the match in the lower-cased text but cuts the snippet from the original. Lower-casing can
// change how many UTF-16 units a character takes, so the position is carried over as a count of
// characters, not as an offset.
std::string searchSnippet(std::string_view text, std::string_view query, const std::optional<std::string>& speaker)
{
    const QString original = toQString(text);
    // Lower-cased as the search does it, so the match it found is the one
    // found here (a word-final sigma lower-cases to its final form there).
    const QString lowered = toQString(platform::lowercased(text));
    // An empty query matches at 0, which yields the first 30 characters.
    const qsizetype match = lowered.indexOf(toQString(platform::lowercased(query)));
    // Characters are counted only as far as the snippet reaches: a long
    // note's tail costs nothing.
    const auto slice = [&](const std::vector<qsizetype>& characters, size_t from, size_t to) {
        return original.mid(characters[from], characters[to] - characters[from]);
    };
    const auto charactersUpTo = [&](size_t count) {
        auto characters = graphemeBoundaries(original, std::numeric_limits<qsizetype>::max(), count);
        // The count of characters when all were counted, else more than `count`.
        const bool all = characters.back() == original.size();
        // `count` + 1 stands for "there is more", which is all the caller needs to decide on a
        // closing ellipsis. For `count` 80, a text of 80 characters gives 80 and one of 200 gives
        // 81.
        return std::pair{characters, all ? characters.size() - 1 : count + 1};
    };
    // Without a match the text's first 80 characters are shown, with neither ellipsis nor speaker.
    if (match < 0) {
        const auto [characters, length] = charactersUpTo(80);
        return onOneLine(slice(characters, 0, std::min<size_t>(80, length))).toStdString();
    }

    // The last boundary at or before the match gives the character it lies in: with boundaries 0,
    // 1, 3, 4 and a match at 3, `p` is 2.
    const auto loweredCharacters = graphemeBoundaries(lowered, match);
    const size_t p = static_cast<size_t>(
        std::upper_bound(loweredCharacters.begin(), loweredCharacters.end(), match) - loweredCharacters.begin() - 1);
    const size_t queryLength = graphemeBoundaries(toQString(query)).size() - 1;
    const auto [characters, length] = charactersUpTo(p + queryLength + 30);
    // Up to 30 characters are kept on either side. A match at 50 for a query of 5 in a text of 200
    // gives 20 to 85, with an ellipsis at both ends.
    const size_t start = p > 30 ? p - 30 : 0;
    const size_t end = std::min(p + queryLength + 30, length);

    // The clamps keep both indices inside `characters` should the original have fewer characters
    // than its lower-cased form.
    QString snippet = slice(characters, std::min(start, length), std::max(std::min(start, length), end));
    if (start > 0)
        snippet.prepend(QChar(0x2026));
    if (end < length)
        snippet.append(QChar(0x2026));
    if (speaker)
        snippet = toQString(*speaker) + QStringLiteral(": ") + snippet;
    // Joined into one line only after the cut, so the 30 characters on either side are counted in
    // the text as it was written.
    return onOneLine(snippet).toStdString();
}

// Reads the reply line by line: a heading sets the category for the "- " lines after it, until the
// next heading. Lines of other forms are skipped without ending the category, and items before the
// first heading are dropped. "KEY POINTS:", "- Budget cut", "ACTION ITEMS", "- Call back" gives
// one key point and one action item.
std::vector<LiveSuggestion> parseLiveSuggestions(std::string_view answer, std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // "%H:%M" needs five characters and the null. All suggestions of one reply share this local
    // time.
    char timestamp[8];
    std::strftime(timestamp, sizeof timestamp, "%H:%M", &local);

    // Any Unicode line break ends a line.
    static const platform::Regex newlines = *platform::Regex::compile("[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]");
    std::vector<LiveSuggestion> suggestions;
    std::string category;
    for (const std::string& rawLine : newlines.split(answer)) {
        const QString line = trimSpacesAndTabs(toQString(rawLine));
        // Headings are matched by their upper-case start, so a colon or other text may follow, but
        // "Key points" is not recognised.
        if (line.startsWith(QLatin1String("KEY POINTS"))) {
            category = "Key Point";
        } else if (startsWith(line, {"ACTION ITEMS", "ACTION ITEM"})) {
            category = "Action Item";
        } else if (startsWith(line, {"QUESTIONS", "SUGGESTED QUESTIONS"})) {
            category = "Question";
        } else if (line.startsWith(QLatin1String("- ")) && !category.empty()) {
            const std::string item = line.mid(2).toStdString();
            // The placeholder is dropped only when it is the whole item, so a reply holding
            // nothing else gives an empty list and the caller keeps its earlier suggestions.
            if (item.empty() || item == "No notable insights yet.")
                continue;
            const char* icon = category == "Key Point" ? "lightbulb.fill"
                : category == "Action Item"            ? "checkmark.circle.fill"
                                                       : "questionmark.circle.fill";
            suggestions.push_back({platform::Uuid::random(), icon, category, item, timestamp});
        }
    }
    return suggestions;
}

std::string sanitizedFileName(std::string_view name)
{
    QString result = toQString(name);
    // Replaced one for one, then trimmed: " Q3: plan/draft " becomes "Q3- plan-draft". An empty
    // name stays empty.
    for (QChar& c : result)
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'-';
    return trimSpacesAndTabs(result).toStdString();
}

// Averages the channels frame by frame; each must hold `frameCount` samples. Only a null
// `channels` gives no value, while a channel count of zero gives `frameCount` zeros.
std::optional<std::vector<float>> monoSamples(const float* const* channels, size_t channelCount, size_t frameCount)
{
    if (!channels)
        return std::nullopt;
    if (channelCount == 1)
        return std::vector<float>(channels[0], channels[0] + frameCount);
    std::vector<float> mono(frameCount, 0.0f);
    const float scale = channelCount ? 1.0f / static_cast<float>(channelCount) : 0.0f;
    // Scaling each sample before adding keeps the sum within the range of the inputs: 0.5 and -0.1
    // over two channels give 0.2.
    for (size_t c = 0; c < channelCount; ++c)
        for (size_t i = 0; i < frameCount; ++i)
            mono[i] += channels[c][i] * scale;
    return mono;
}

QColor colorForName(std::string_view name)
{
    if (name == "violet")
        return VondrelColors::violet();
    if (name == "mustard")
        return VondrelColors::mustard();
    if (name == "mint")
        return VondrelColors::mint();
    // An unknown or empty name gets this colour too.
    return VondrelColors::tomato();
}

NotesEditorDefaults notesEditorDefaults()
{
    QFont font = QFontDatabase::hasFamily(QStringLiteral("Georgia")) ? QFont(QStringLiteral("Georgia"))
                                                                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return {VondrelFonts::sized(font, 15), VondrelColors::lightText(), false};
}

std::vector<std::pair<RecordingDisplay, int64_t>> sortedForBrief(std::vector<std::pair<RecordingDisplay, int64_t>> candidates)
{
    // Higher number first, then the later date; pairs equal in both keep the order they came in.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first.date > b.first.date;
    });
    return candidates;
}

std::vector<LearnedSpeaker> sortedByRecordingCount(std::vector<LearnedSpeaker> speakers)
{
    // Most recordings first, with ties left in the order given.
    std::stable_sort(speakers.begin(), speakers.end(),
        [](const LearnedSpeaker& a, const LearnedSpeaker& b) { return a.recordingCount > b.recordingCount; });
    return speakers;
}

std::string transcriptionFailedText(std::string_view reason)
{
    return "Transcription failed: " + std::string(reason);
}

std::string formatClockTime(std::chrono::system_clock::time_point time)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // Shown in the local time zone on a 12-hour clock with the default locale's marker, such as
    // "2:05 PM" for 14:05 in English.
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds).time(), QStringLiteral("h:mm AP")).toStdString();
}

std::vector<std::filesystem::path> sortedForImport(std::vector<std::filesystem::path> files)
{
    // The C locale collates by code point and knows no numeric mode.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    // Digits compare as numbers, so "take2" comes before "take10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Only the file name counts, not its folder; names that compare equal, such as "A.wav" and
    // "a.wav", keep the order given.
    std::stable_sort(files.begin(), files.end(), [&](const auto& a, const auto& b) {
        return collator.compare(QString::fromStdString(a.filename().string()), QString::fromStdString(b.filename().string())) < 0;
    });
    return files;
}

} // namespace vondrel
