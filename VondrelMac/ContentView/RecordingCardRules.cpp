/*
 * Turns a recording's raw source and the state of the work on it into the word, colour and lines
 * of text a card shows. Both source rules parse the raw value through one helper and have an
 * answer for an unknown one. failureText takes a status text as its first input, and a non-empty
 * one suppresses the failure.
 */
#include "VondrelMac/ContentView/RecordingCardRules.h"

#include "VondrelCore/Records/RecordingSource.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/Records/DisplayUtilities.h"

namespace vondrel {

namespace {

std::optional<RecordingSource> sourceOf(const QString& source)
{
    return platform::fromRawValue<RecordingSource>(source.toStdString());
}

} // namespace

QString RecordingCardRules::sourceWord(const QString& source)
{
    // An unknown source parses to nullopt, which equals no enumerator, so it reads "memo",
    // although shadowColor treats the same source as macSystem.
    return sourceOf(source) == RecordingSource::macSystem ? QStringLiteral("call") : QStringLiteral("memo");
}

QColor RecordingCardRules::shadowColor(const QString& source)
{
    switch (sourceOf(source).value_or(RecordingSource::macSystem)) {
    case RecordingSource::iosMic:
        return VondrelColors::violet();
    case RecordingSource::iosPhoneCall:
        return VondrelColors::mint();
    case RecordingSource::upload:
        return VondrelColors::mustard();
    case RecordingSource::macSystem:
        break;
    }
    return VondrelColors::tomato();
}

QString RecordingCardRules::statusText(
    const QString& recordingID, const QVariantMap& transcriptions, const QString& summarizingID)
{
    // Without this an empty recordingID would equal an empty summarizingID below and show the
    // summary line.
    if (recordingID.isEmpty())
        return {};
    if (transcriptions.contains(recordingID))
        return QStringLiteral("Transcribing\u2026");
    if (recordingID == summarizingID)
        return QStringLiteral("Generating summary\u2026");
    return {};
}

QString RecordingCardRules::failureText(const QString& statusText, const QVariant& failure)
{
    // An undefined QVariant converts to an empty string, so it counts as no failure.
    const QString reason = failure.toString();
    if (!statusText.isEmpty() || reason.isEmpty())
        return {};
    return QString::fromStdString(transcriptionFailedText(reason.toStdString()));
}

} // namespace vondrel
