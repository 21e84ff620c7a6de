#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <QString>

#include <optional>
#include <string_view>

namespace vondrel {

// How the onboarding types hand enumerations to QML and take them back: as
// their raw values.
inline QString viewText(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

template <platform::RawValueEnumeration Enum>
QString rawText(Enum value)
{
    return viewText(rawValue(value));
}

// None unless `raw` is exactly one of the raw values.
template <platform::RawValueEnumeration Enum>
std::optional<Enum> fromRawText(const QString& raw)
{
    return fromRawValue<Enum>(raw.toStdString());
}

} // namespace vondrel
