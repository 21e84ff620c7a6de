#pragma once

// ICU's composing and decomposing normalisers, for the .cpp files that call ICU.

#include <unicode/normalizer2.h>

namespace platform::icutext {

// Null when ICU's normalisation data cannot be loaded.
struct IcuNormalizers {
    const icu::Normalizer2* nfc = nullptr;
    const icu::Normalizer2* nfd = nullptr;
    const icu::Normalizer2* nfkc = nullptr;
};

// ICU builds both on the first call from any thread and publishes them
// through a once-flag of its own, which ThreadSanitizer cannot see; fetching
// them all behind one static makes that ordering visible to every caller.
const IcuNormalizers& normalizers();

} // namespace platform::icutext
