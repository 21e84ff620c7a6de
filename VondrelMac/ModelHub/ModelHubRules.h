#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <string>

namespace vondrel {

// The model hub's rules, each a plain function of its inputs, for the hub,
// its cards, the comparison table and the detail sheet. Download states are
// named by their kind's raw value ("downloading", "notDownloaded",
// "downloaded", "loading", "active").
class ModelHubRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The grid's columns are at least this wide, at most `maxColumnWidth`,
    // `gridSpacing` apart.
    static constexpr double minColumnWidth = 320;
    static constexpr double maxColumnWidth = 420;
    static constexpr double gridSpacing = 16;
    // A key must hold this many characters (as the user sees them) to be saved.
    static constexpr int minimumKeyLength = 11;

    using QObject::QObject;

    // The cloud model fits any computer; a local one fits when the installed
    // memory is at least its need (equal fits).
    Q_INVOKABLE static bool fitsInRAM(bool isCloudModel, qint64 ramRequiredGB, qint64 totalRAMGB)
    {
        return isCloudModel || totalRAMGB >= ramRequiredGB;
    }
    // The largest model the strip offers: three quarters of the memory, cut
    // toward zero.
    Q_INVOKABLE static qint64 maxModelGB(qint64 totalRAMGB);

    // A context window's bucket: "200K", "128K", "32K", "16K", "8K", else
    // whole kibi-tokens ("4K").
    static std::string contextLabel(int64_t tokens);
    Q_INVOKABLE static QString contextText(qint64 tokens);
    // The sheet's form: "128K tokens".
    Q_INVOKABLE static QString contextTokensText(qint64 tokens);

    // "4.9 GB", one decimal with a point.
    static std::string sizeLabel(double gigabytes);
    Q_INVOKABLE static QString sizeText(double gigabytes);
    // "Download Model (4.9 GB)".
    Q_INVOKABLE static QString downloadButtonText(double gigabytes);
    // A speed card: the figure cut toward zero, then " tok/s"; a figure that
    // is not finite reads "–".
    Q_INVOKABLE static QString speedText(double tokensPerSecond);
    // A progress as percent text and as a bar fill (0 to 1).
    Q_INVOKABLE static QString percentText(double progress);
    Q_INVOKABLE static double barFraction(double progress);

    // The card's action area: "addAPIKey", "useClaude", "inUse" for the cloud
    // model; "progress", "download", "activate", "loading", "inUse" for a
    // local one, and "retry" in place of "download" once its download failed.
    // A missing key wins over every state.
    Q_INVOKABLE static QString cardAction(bool isCloudModel, const QString& state, bool hasAPIKey, bool downloadFailed = false);
    // The card's border: "compare" (selected for comparison, whatever else),
    // "active", else "plain".
    Q_INVOKABLE static QString cardBorder(bool isSelectedForCompare, const QString& state);
    // The sheet's cloud panel: "keyEntry" without a key (whatever the
    // state), "activeStatus" for the active model, else "useClaude".
    Q_INVOKABLE static QString cloudPanel(bool hasAPIKey, const QString& state);
    // Save takes a key of at least `minimumKeyLength` grapheme clusters once
    // white space and line breaks at both ends are dropped, as the key store
    // drops them.
    Q_INVOKABLE static bool canSaveKey(const QString& typed);

    // The grid's columns for `width`: as many as fit at the minimum width,
    // never fewer than one; and each column's width, at most the maximum.
    Q_INVOKABLE static int gridColumns(double width);
    Q_INVOKABLE static double gridColumnWidth(double width);

    // A rating's word ("Poor" … "Excellent") and colour for its raw value 1
    // to 5; empty and transparent otherwise.
    Q_INVOKABLE static QString ratingWord(int rating);
    Q_INVOKABLE static QColor ratingColor(int rating);
    // A tag's badge colour by its raw value ("Fast"); transparent for none.
    Q_INVOKABLE static QColor tagColor(const QString& tag);
};

} // namespace vondrel
