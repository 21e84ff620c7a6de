#pragma once

#include "Platform/Files/TemporaryFolder.h"

namespace platform::testsupport {

// A fresh folder for one test's files, removed at the end.
using TemporaryFolder = platform::TemporaryFolder;

} // namespace platform::testsupport
