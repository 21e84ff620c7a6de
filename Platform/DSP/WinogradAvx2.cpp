#include "Platform/DSP/WinogradKernels.h"

// Compiled for AVX2/FMA through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_WINOGRAD_TARGET __attribute__((target("avx2,fma")))
#define VONDREL_WINOGRAD_LANES 8
#define VONDREL_WINOGRAD_INPUT inputAvx2
#define VONDREL_WINOGRAD_OUTPUT outputAvx2

#include "Platform/DSP/WinogradTransforms.h"
