#pragma once

#include "Platform/Values/RawValueTable.h"

namespace zerrant {

// The enumerations' raw values come from their tables; unqualified calls
// find them here.
using platform::allCases;
using platform::fromRawValue;
using platform::rawValue;

} // namespace zerrant
