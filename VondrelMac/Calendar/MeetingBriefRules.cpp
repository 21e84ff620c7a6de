/*
 * Cuts a generated brief into titled sections and bullet items, and words the small texts shown
 * with it. parseSections locates the known headings, orders them by position and passes the text
 * between them to parseItems, which works line by line. The sections method flattens that result
 * into maps for QML, leaving the ids out. The age and footer texts are computed from their
 * arguments alone, and nothing is stored between calls.
 */
#include "VondrelMac/Calendar/MeetingBriefRules.h"

#include "VondrelCore/Support/CountText.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace vondrel {

namespace {

// The text is what is searched for in the brief, the title is what the section is called; they may
// differ, as "SUGGESTED TALKING POINTS:" becomes "Talking Points".
struct Heading {
    QLatin1String text;
    const char* title;
    MeetingBriefRules::SectionType type;
};

// Array order does not decide section order, since matches are sorted by position. Each text ends
// in its only colon, so two headings can't overlap in a brief.
const std::array<Heading, 4> headings{{
    {QLatin1String("LAST TIME:"), "Last Time", MeetingBriefRules::SectionType::lastTime},
    {QLatin1String("OPEN THREADS:"), "Open Threads", MeetingBriefRules::SectionType::openThreads},
    {QLatin1String("KEY CONTEXT:"), "Key Context", MeetingBriefRules::SectionType::keyContext},
    {QLatin1String("SUGGESTED TALKING POINTS:"), "Talking Points", MeetingBriefRules::SectionType::talkingPoints},
}};

// Covers the Unicode line and paragraph separators and the next-line character besides the ASCII
// line ends, so a brief splits the same way whichever of them it uses.
bool isLineEnd(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Tabs and space separators; line ends stay.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Stops at line ends, unlike trimmedAll; parseItems has already cut the text at those when it
// calls this.
QString trimmedBlanks(const QString& text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// White space and line ends.
QString trimmedAll(const QString& text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && (isBlank(text[start]) || text[start].isSpace() || isLineEnd(text[start])))
        ++start;
    while (end > start && (isBlank(text[end - 1]) || text[end - 1].isSpace() || isLineEnd(text[end - 1])))
        --end;
    return text.mid(start, end - start);
}

// An optional sign and ASCII digits that fit a signed 64-bit integer.
bool isWholeNumber(const QString& text)
{
    const qsizetype digitsAt = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    // Rejects empty text and a lone sign.
    if (text.size() == digitsAt)
        return false;
    for (qsizetype i = digitsAt; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    // The digits are checked first because toLongLong by itself tolerates surrounding white space.
    // What remains for it to refuse is overflow: 9223372036854775808 is one too large and gives
    // false.
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

MeetingBriefRules::Section section(QString title, MeetingBriefRules::SectionType type, const QString& body)
{
    return {platform::Uuid::random(), std::move(title), type, MeetingBriefRules::parseItems(body)};
}

} // namespace

std::vector<MeetingBriefRules::Item> MeetingBriefRules::parseItems(const QString& text)
{
    std::vector<Item> items;
    qsizetype lineStart = 0;
    // The index runs one past the last character so that a final line without a line end is still
    // closed. A "\r\n" pair yields an empty line between its two characters, which is skipped
    // below.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineEnd(text[i]))
            continue;
        QString line = trimmedBlanks(text.mid(lineStart, i - lineStart));
        lineStart = i + 1;
        if (line.isEmpty())
            continue;
        // Only one marker is removed: "- 1. Call" becomes "1. Call", since the number is looked
        // for only when there is no bullet.
        if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* ")) || line.startsWith(QLatin1String("+ "))) {
            line = line.mid(2);
        } else {
            QStringList parts = line.split(QLatin1String(". "));
            // "12. Call Dr. Lee" splits into "12", "Call Dr" and "Lee"; the number goes and the
            // rest is joined again as "Call Dr. Lee". In "Call Dr. Lee" the first part is no
            // number, so the line stays as it is.
            if (parts.size() >= 2 && isWholeNumber(parts.front())) {
                parts.removeFirst();
                line = parts.join(QLatin1String(". "));
            }
        }
        // Trims again because blanks may follow the marker, as in "-   Call".
        line = trimmedBlanks(line);
        if (!line.isEmpty())
            items.push_back({platform::Uuid::random(), line});
    }
    return items;
}

std::vector<MeetingBriefRules::Section> MeetingBriefRules::parseSections(const QString& text)
{
    struct Found {
        qsizetype start;
        qsizetype end;
        const Heading* heading;
    };
    std::vector<Found> found;
    for (const Heading& heading : headings) {
        // Only the first occurrence becomes a section; a repeat stays in the text of whichever
        // section surrounds it.
        const qsizetype at = text.indexOf(heading.text, 0, Qt::CaseInsensitive);
        if (at >= 0)
            found.push_back({at, at + heading.text.size(), &heading});
    }
    // The body of a heading ends where the next one starts, so the loop below relies on this
    // order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.start < b.start; });

    std::vector<Section> sections;
    const auto append = [&sections](Section made) {
        if (!made.items.empty())
            sections.push_back(std::move(made));
    };
    if (found.empty()) {
        append(section(QStringLiteral("Brief"), SectionType::other, text));
        return sections;
    }
    const QString overview = trimmedAll(text.left(found.front().start));
    if (!overview.isEmpty())
        append(section(QStringLiteral("Overview"), SectionType::other, overview));
    for (size_t i = 0; i < found.size(); ++i) {
        // In "Hi\nLAST TIME:\n- A\nOPEN THREADS:\n- B" the first heading spans 3 to 13 and the
        // second starts at 18, so the first body is characters 13 to 18, trimmed to "- A".
        const qsizetype bodyEnd = i + 1 < found.size() ? found[i + 1].start : text.size();
        const QString body = trimmedAll(text.mid(found[i].end, bodyEnd - found[i].end));
        append(section(QString::fromLatin1(found[i].heading->title), found[i].heading->type, body));
    }
    return sections;
}

QString MeetingBriefRules::relativeTime(platform::Date generatedAt, platform::Date now)
{
    return relativeTimeText(std::chrono::duration<double>(now - generatedAt).count());
}

QString MeetingBriefRules::relativeTimeText(double secondsAgo)
{
    if (secondsAgo < 60)
        return QStringLiteral("just now");
    // Fractions are cut, not rounded: 3599 seconds give "59m ago", 7199 give "1h ago" and 90000
    // give "25h ago".
    if (secondsAgo < 3600)
        return QStringLiteral("%1m ago").arg(static_cast<qint64>(secondsAgo / 60));
    return QStringLiteral("%1h ago").arg(static_cast<qint64>(secondsAgo / 3600));
}

QString MeetingBriefRules::pastMeetingsText(int pastMeetingCount, bool failed)
{
    // A count below 1 takes this text whether or not the brief failed.
    if (pastMeetingCount < 1)
        return QStringLiteral("No prior meetings found");
    const QString meetings = QString::fromStdString(countText(pastMeetingCount, "previous meeting", "previous meetings"));
    return (failed ? QStringLiteral("Found ") : QStringLiteral("Based on ")) + meetings;
}

QString MeetingBriefRules::rawValue(SectionType type)
{
    switch (type) {
    case SectionType::lastTime: return QStringLiteral("lastTime");
    case SectionType::openThreads: return QStringLiteral("openThreads");
    case SectionType::keyContext: return QStringLiteral("keyContext");
    case SectionType::talkingPoints: return QStringLiteral("talkingPoints");
    case SectionType::other: break;
    }
    // Reached by SectionType::other through its break; the switch has no default, so compilers
    // that check enum switches can report a newly added type.
    return QStringLiteral("other");
}

QVariantList MeetingBriefRules::sections(const QString& text)
{
    QVariantList list;
    for (const Section& s : parseSections(text)) {
        QStringList items;
        for (const Item& item : s.items)
            items << item.text;
        list << QVariantMap{{QStringLiteral("title"), s.title}, {QStringLiteral("type"), rawValue(s.type)},
            {QStringLiteral("items"), items}};
    }
    return list;
}

} // namespace vondrel
