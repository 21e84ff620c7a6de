#pragma once

namespace platform::testsupport {

// How many times longer a test waits for background work in a build under
// AddressSanitizer or ThreadSanitizer, which run the same work several times
// slower; 1 in a plain build, so its waits stay as tight as written.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int sanitizerSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr int sanitizerSlowdown = 5;
#else
inline constexpr int sanitizerSlowdown = 1;
#endif
#else
inline constexpr int sanitizerSlowdown = 1;
#endif

} // namespace platform::testsupport
