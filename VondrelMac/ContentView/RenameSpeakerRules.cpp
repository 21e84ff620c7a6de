#include "VondrelMac/ContentView/RenameSpeakerRules.h"

#include "Platform/Text/TextCase.h"

namespace vondrel {

std::string RenameSpeakerRules::initialName(std::string_view label)
{
    if (platform::lowercased(label).starts_with("speaker "))
        return {};
    return std::string(label);
}

QString RenameSpeakerRules::initialName(const QString& label)
{
    return QString::fromStdString(initialName(label.toStdString()));
}

} // namespace vondrel
