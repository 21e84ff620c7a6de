#include "Platform/DSP/WinogradKernels.h"

// Plain C++ over four-lane vectors, which the compiler lowers to what any
// processor of the architecture has.
#define VONDREL_WINOGRAD_TARGET 
#define VONDREL_WINOGRAD_LANES 4
#define VONDREL_WINOGRAD_INPUT inputPortable
#define VONDREL_WINOGRAD_OUTPUT outputPortable

#include "Platform/DSP/WinogradTransforms.h"
