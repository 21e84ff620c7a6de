/*
 * Builds one string from a list of pieces in a single pass.
 */
#include "VondrelCore/AI/AIText.h"

namespace vondrel::aitext {

std::string joined(const std::vector<std::string>& pieces, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Tests the index, not the text, so an empty first piece still gets its separator: "" and
        // "a" give ",a".
        if (i > 0)
            text += separator;
        text += pieces[i];
    }
    return text;
}

} // namespace vondrel::aitext
