#pragma once

namespace zerrant {

// The synthesis engines a caller may pick from; nothing in the library
// branches on them.
enum class TtsBackend {
    pocketTts,
    kokoroAne,
    styletts2,
    supertonic3
};

} // namespace zerrant
