/*
 * Lowercases the kind once, so lowercase literals suffice; a string that matches none falls
 * through to Call.
 */
#include "VondrelCore/Theme/SourceKind.h"

namespace vondrel {

SourceKind sourceKindOf(const QString& kind)
{
    const QString key = kind.toLower();
    if (key == u"memo" || key == u"voice")
        return SourceKind::Memo;
    if (key == u"inbox" || key == u"email")
        return SourceKind::Inbox;
    return SourceKind::Call;
}

} // namespace vondrel
