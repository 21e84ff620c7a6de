#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// How the brief card reads a brief: the text cut into titled sections of
// items at the four headings the brief prompt asks for, and the brief's age.
class MeetingBriefRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class SectionType { lastTime, openThreads, keyContext, talkingPoints, other };

    struct Item {
        platform::Uuid id;
        QString text;
    };
    struct Section {
        platform::Uuid id;
        QString title;
        SectionType type;
        std::vector<Item> items;
    };

    using QObject::QObject;

    // In the order of the text: an "Overview" of what precedes the first
    // heading, then a section per heading (first occurrence, any case);
    // the whole text as one "Brief" section without headings. Sections
    // without items are left out. Fresh ids on every call.
    static std::vector<Section> parseSections(const QString& text);
    // One item per non-blank line, trimmed of tabs and spaces, without a
    // leading "- ", "* " or "+ " bullet or "<integer>. " number.
    static std::vector<Item> parseItems(const QString& text);
    // "just now" under a minute (and for a time ahead), then "<m>m ago",
    // then "<h>h ago" with no larger unit.
    static QString relativeTime(platform::Date generatedAt, platform::Date now);

    static QString rawValue(SectionType type);

    // The sections as maps (title, type, items as texts), for the card.
    Q_INVOKABLE static QVariantList sections(const QString& text);
    // The age of a brief generated `secondsAgo` seconds before now.
    Q_INVOKABLE static QString relativeTimeText(double secondsAgo);
    // The footer's line on the meetings a brief drew on: "Based on 2
    // previous meetings", "No prior meetings found", and for a failed brief
    // the meetings it found, which it was not made from.
    Q_INVOKABLE static QString pastMeetingsText(int pastMeetingCount, bool failed);
};

} // namespace vondrel
