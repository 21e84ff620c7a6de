/*
 * Looks up single code points in ICU's character data, by binary property or by general-category
 * mask.
 */
#include "Platform/Text/CharacterProperties.h"

#include <unicode/uchar.h>

namespace platform {

bool isAlphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool isSeparator(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_Z_MASK) != 0; }

} // namespace platform
