/*
 * Turns the model hub's figures and states into the texts, colours and named choices its cards,
 * panels and grid show. The functions keep no state and can be called in any order. Model states
 * come in as strings and the choices go out as strings, so a state that is not recognised takes
 * the last branch instead of failing.
 */
#include "VondrelMac/ModelHub/ModelHubRules.h"

#include "VondrelCore/Design/ProgressText.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/LocalModels/ModelTag.h"
#include "VondrelMac/Keys/ApiKeyStore.h"

#include "Platform/Values/NumberText.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace vondrel {

// Three quarters of the memory, with the fraction dropped: 16 gives 12, and 18 gives 13.5 and so
// 13.
qint64 ModelHubRules::maxModelGB(qint64 totalRAMGB) { return static_cast<qint64>(double(totalRAMGB) * 0.75); }

// Tested from the largest limit down, so a size between two steps takes the lower label: 100,000
// tokens read "32K", and 1,000,000 still read "200K". Below 8,192 the count is divided by 1024 and
// the rest dropped, so 8,000 reads "7K".
std::string ModelHubRules::contextLabel(int64_t tokens)
{
    if (tokens > 199'999)
        return "200K";
    if (tokens >= 131'072)
        return "128K";
    if (tokens >= 32'768)
        return "32K";
    if (tokens >= 16'384)
        return "16K";
    if (tokens >= 8'192)
        return "8K";
    return std::to_string(tokens / 1024) + "K";
}

QString ModelHubRules::contextText(qint64 tokens) { return QString::fromStdString(contextLabel(tokens)); }

QString ModelHubRules::contextTokensText(qint64 tokens) { return contextText(tokens) + QStringLiteral(" tokens"); }

std::string ModelHubRules::sizeLabel(double gigabytes) { return platform::fixedText(gigabytes, 1) + " GB"; }

QString ModelHubRules::sizeText(double gigabytes) { return QString::fromStdString(sizeLabel(gigabytes)); }

QString ModelHubRules::downloadButtonText(double gigabytes)
{
    return QStringLiteral("Download Model (") + sizeText(gigabytes) + QStringLiteral(")");
}

QString ModelHubRules::speedText(double tokensPerSecond)
{
    // Has to come before the clamp, which lets NaN through to the integer conversion.
    if (!std::isfinite(tokensPerSecond))
        return QStringLiteral("–");
    // The catalogue's figures are small; one beyond the range is capped, as
    // converting it would be undefined.
    constexpr double limit = 9007199254740992.0;
    // Cuts the decimals off without rounding: 48.9 reads "48 tok/s".
    const double whole = std::trunc(std::clamp(tokensPerSecond, -limit, limit));
    return QString::number(static_cast<qint64>(whole)) + QStringLiteral(" tok/s");
}

QString ModelHubRules::percentText(double progress) { return QString::fromStdString(ProgressText::percentText(progress)); }

double ModelHubRules::barFraction(double progress) { return ProgressText::clampedFraction(progress); }

// For a cloud model a missing key outranks the state, even "active". For a local one the state
// comes first and downloadFailed counts only when no known state applies, so a retry under way
// shows its progress.
QString ModelHubRules::cardAction(bool isCloudModel, const QString& state, bool hasAPIKey, bool downloadFailed)
{
    if (isCloudModel) {
        if (!hasAPIKey)
            return QStringLiteral("addAPIKey");
        return state == QLatin1String("active") ? QStringLiteral("inUse") : QStringLiteral("useClaude");
    }
    if (state == QLatin1String("downloading"))
        return QStringLiteral("progress");
    if (state == QLatin1String("downloaded"))
        return QStringLiteral("activate");
    if (state == QLatin1String("loading"))
        return QStringLiteral("loading");
    if (state == QLatin1String("active"))
        return QStringLiteral("inUse");
    return downloadFailed ? QStringLiteral("retry") : QStringLiteral("download");
}

QString ModelHubRules::cardBorder(bool isSelectedForCompare, const QString& state)
{
    if (isSelectedForCompare)
        return QStringLiteral("compare");
    return state == QLatin1String("active") ? QStringLiteral("active") : QStringLiteral("plain");
}

QString ModelHubRules::cloudPanel(bool hasAPIKey, const QString& state)
{
    if (!hasAPIKey)
        return QStringLiteral("keyEntry");
    return state == QLatin1String("active") ? QStringLiteral("activeStatus") : QStringLiteral("useClaude");
}

bool ModelHubRules::canSaveKey(const QString& typed)
{
    const QString key = QString::fromStdString(ApiKeyStore::trimmed(typed.toStdString()));
    // Counts characters as a reader sees them: a letter with a combining accent is one, though it
    // takes several code units. Counting stops at the minimum, so a long paste is not walked to
    // its end.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, key);
    int count = 0;
    while (clusters.toNextBoundary() != -1 && count < minimumKeyLength)
        ++count;
    return count >= minimumKeyLength;
}

int ModelHubRules::gridColumns(double width)
{
    if (!std::isfinite(width) || width < minColumnWidth)
        return 1;
    // n columns need n minimum widths and n - 1 gaps, and adding one gap to the width turns that
    // into a plain division. Were the minimum 300 and the gap 20, a width of 940 would give 960 /
    // 320 = 3. The cap keeps the quotient within the range of int.
    return std::max(1, static_cast<int>(std::min((width + gridSpacing) / (minColumnWidth + gridSpacing), 1e6)));
}

double ModelHubRules::gridColumnWidth(double width)
{
    const int columns = gridColumns(width);
    // Splits what the gaps leave over. Above maxColumnWidth the columns stop growing and space
    // remains; a width too small for its gaps gives 0 and never a negative result.
    const double share = (width - gridSpacing * (columns - 1)) / columns;
    return std::isfinite(share) ? std::clamp(share, 0.0, maxColumnWidth) : maxColumnWidth;
}

QString ModelHubRules::ratingWord(int rating)
{
    static const QString words[] = {QStringLiteral("Poor"), QStringLiteral("Fair"), QStringLiteral("Good"),
        QStringLiteral("Great"), QStringLiteral("Excellent")};
    // Ratings run from 1 to 5 and the array from 0, hence the shift. Outside that range the word
    // is empty, as ratingColor() is transparent.
    return rating >= 1 && rating <= 5 ? words[rating - 1] : QString();
}

QColor ModelHubRules::ratingColor(int rating)
{
    switch (rating) {
    case 1:
        return VondrelColors::tomato();
    case 2:
        return VondrelColors::withOpacity(VondrelColors::tomato(), 0.7);
    case 3:
        return VondrelColors::mustard();
    case 4:
        return VondrelColors::withOpacity(VondrelColors::mustard(), 0.8);
    case 5:
        return VondrelColors::mint();
    default:
        return Qt::transparent;
    }
}

QColor ModelHubRules::tagColor(const QString& tag)
{
    // A tag text that matches no ModelTag gets a transparent colour.
    const auto value = platform::fromRawValue<ModelTag>(tag.toStdString());
    return value ? color(*value) : QColor(Qt::transparent);
}

} // namespace vondrel
