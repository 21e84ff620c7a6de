#pragma once

// How the areas show their C++ values to QML: optional texts as text that is
// empty when absent, optional ids as upper-case UUID text, enumerations as
// their raw values.

#include "Platform/Values/Uuid.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vondrel::qml {

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString optionalText(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

inline QString optionalID(const std::optional<platform::Uuid>& value)
{
    return value ? QString::fromStdString(value->toString()) : QString();
}

inline std::optional<std::string> textOrNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
}

// A raw string from QML that names no case leaves the value as it is.
template <typename Parse, typename Apply>
void applyRawValue(const QString& raw, Parse parse, Apply apply)
{
    if (auto value = parse(raw.toStdString()))
        apply(*value);
}

} // namespace vondrel::qml
