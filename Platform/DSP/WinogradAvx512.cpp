#include "Platform/DSP/WinogradKernels.h"

// Compiled for AVX-512 through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_WINOGRAD_TARGET __attribute__((target("avx512f,fma")))
#define VONDREL_WINOGRAD_LANES 16
#define VONDREL_WINOGRAD_INPUT inputAvx512
#define VONDREL_WINOGRAD_OUTPUT outputAvx512

#include "Platform/DSP/WinogradTransforms.h"
