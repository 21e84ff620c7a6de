#pragma once

namespace platform {

// How a diarizer checkpoint's prediction is computed: by the project's own
// kernels, or operator by operator through libtorch, the definition the
// former is compared with.
enum class CheckpointComputation { ownKernels, libraryOperators };

} // namespace platform
