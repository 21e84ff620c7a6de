#include "VondrelMac/MeetingPage/MeetingPageRules.h"

#include "Platform/Values/RawValueTable.h"
#include "VondrelCore/Records/RecordingSource.h"

namespace vondrel {

// ---- The live recording view and the page's live card ------------------------

// (end of the live rules)

// ---- The page: title, details and speakers -----------------------------------

QStringList MeetingPageRules::speakerChipNames(const QStringList& names)
{
    return names.mid(0, 6);
}

QString MeetingPageRules::sourceAccessibleName(const QString& source)
{
    const auto parsed = fromRawValue<RecordingSource>(source.toStdString());
    if (!parsed)
        return {};
    switch (*parsed) {
    case RecordingSource::macSystem: return QStringLiteral("System Audio");
    case RecordingSource::iosMic: return QStringLiteral("Mic");
    case RecordingSource::iosPhoneCall: return QStringLiteral("Phone Call");
    case RecordingSource::upload: return QStringLiteral("Upload");
    }
    return {};
}

QString MeetingPageRules::speakerCountText(int count)
{
    return count < 1 ? QString() : QStringLiteral("%1 speakers").arg(count);
}

QString MeetingPageRules::turnCountText(int count)
{
    return QStringLiteral("%1 turns").arg(count);
}

// (end of the page rules)

// ---- The notes section ---------------------------------------------------------

// (end of the notes rules)

// ---- The transcript panel and the player ----------------------------------------

// (end of the panel rules)

} // namespace vondrel
