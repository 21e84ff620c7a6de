#include "VondrelCore/Panes/ChatPaneRules.h"

#include <QUrl>

namespace vondrel {

namespace {

// Spaces of every kind and the tab; line breaks are not blanks here.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

bool ChatPaneRules::isSendReady(const QString& inputText, bool isTyping)
{
    if (isTyping)
        return false;
    for (QChar c : inputText)
        if (!isBlank(c))
            return true;
    return false;
}

bool ChatPaneRules::isOpenableLink(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == u"mailto")
        return !parsed.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty();
}

} // namespace vondrel
