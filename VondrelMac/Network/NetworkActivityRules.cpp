/*
 * Turns the state of the network activity log into the wording, colour roles and icon names its
 * screen shows. The functions keep no state, so a result depends on the arguments alone. Where
 * several conditions hold at once, the order of the tests decides which one the user sees.
 */
#include "VondrelMac/Network/NetworkActivityRules.h"

#include "VondrelCore/Support/CountText.h"

namespace vondrel {

QString NetworkActivityRules::headerSubtitle(bool isOfflineMode, int todayRequestCount, bool isAvailable)
{
    // Offline mode wins over the count, so requests made earlier today go unmentioned while it is
    // on. A count that is not zero in turn wins over an unavailable log: with 3 requests and no
    // log, the subtitle still gives the 3.
    if (isOfflineMode)
        return QStringLiteral("Offline mode enabled. Vondrel will make zero network requests.");
    if (todayRequestCount != 0)
        return QStringLiteral("Vondrel has made %1 today.")
            .arg(QString::fromStdString(countText(todayRequestCount, "network request", "network requests")));
    if (!isAvailable)
        return QStringLiteral("The network log is unavailable.");
    return QStringLiteral("No network requests today. All processing is on-device.");
}

QString NetworkActivityRules::statusColorRole(int status, const QString& failure)
{
    if (status == 0)
        return failure.isEmpty() ? QStringLiteral("tertiary") : QStringLiteral("accent");
    return status <= 299 ? QStringLiteral("mint") : QStringLiteral("accent");
}

QString NetworkActivityRules::statusText(int status, const QString& failure)
{
    if (status >= 1)
        return QString::number(status);
    return failure.isEmpty() ? QStringLiteral("\u2014") : QStringLiteral("Failed");
}

QString NetworkActivityRules::shortHash(const QString& hash)
{
    // A hash shorter than 16 characters is kept whole and still gets the ellipsis, so "ab12"
    // becomes "ab12…" and an empty hash becomes the ellipsis alone.
    return hash.left(16) + QStringLiteral("\u2026");
}

QString NetworkActivityRules::chainHashHelp()
{
    return QStringLiteral("Links this request to the one logged before it, over its host, path, method, category, "
                          "bytes sent and body hash. A second chained hash, kept with each record, covers every "
                          "field of the record, its time, status and note included, so an edited record shows.");
}

QString NetworkActivityRules::titleIcon(bool isOfflineMode, bool hasAnomalies)
{
    if (isOfflineMode)
        return QStringLiteral("airplane");
    return hasAnomalies ? QStringLiteral("exclamationmark.shield.fill") : QStringLiteral("checkmark.shield.fill");
}

} // namespace vondrel
