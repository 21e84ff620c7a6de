#pragma once

#include "Platform/Values/RawValueTable.h"

namespace quarlek {

// The enumerations' raw values come from their tables; unqualified calls
// find them here.
using platform::allCases;
using platform::fromRawValue;
using platform::rawValue;

} // namespace quarlek
