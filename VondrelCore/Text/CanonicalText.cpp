/*
 * Compares UTF-8 strings, or lists of them position by position, by their NFC forms, so a
 * precomposed é equals e followed by a combining accent.
 */
#include "VondrelCore/Text/CanonicalText.h"

#include <QString>

namespace vondrel {

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    // Byte-equal strings are settled without conversion or normalization.
    if (a == b)
        return true;
    const auto nfc = [](std::string_view text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).normalized(QString::NormalizationForm_C);
    };
    return nfc(a) == nfc(b);
}

bool canonicallyEqual(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!canonicallyEqual(a[i], b[i]))
            return false;
    return true;
}

} // namespace vondrel
