#pragma once

namespace platform::blas {

// After each threaded product OpenBLAS's threads wait for the next one by
// spinning with sched_yield for 2^28 cycles (about a tenth of a second)
// before they sleep. Beside libtorch's threads and the worker team, that
// spin takes the CPUs the next operators need: a meeting's processing spent
// as much time in the kernel as in its models. The library reads how long to
// spin (OPENBLAS_THREAD_TIMEOUT, a power of two from 4 to 30) when it
// loads, so before main runs this library sets the variable to
// idleWaitSetting()'s answer and has the library read it again and restart
// its threads.

// The shortest spin the library allows: its threads sleep almost at once.
inline constexpr const char* kIdleWaitExponent = "4";

// What OPENBLAS_THREAD_TIMEOUT should be set to when it holds `current`:
// kIdleWaitExponent when it is unset or empty, nothing (nullptr) to keep the
// user's own value.
const char* idleWaitSetting(const char* current);

// The value OPENBLAS_THREAD_TIMEOUT held when main started (after the
// setting above), or "" for the library's own default.
const char* idleWaitInEffect();

} // namespace platform::blas
