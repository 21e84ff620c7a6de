#pragma once

// Moved to the recogniser's test-support library; include it from there.
#include "Quarlek/Testing/TinyStageModels.h"
