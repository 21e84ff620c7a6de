#pragma once

#include <cstdio>
#include <string>

namespace zerrant {

// A number as printf's "%.<decimals>f" writes it, for the Magpie log lines.
inline std::string magpieFixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace zerrant
