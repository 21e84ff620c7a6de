#pragma once

namespace platform {

// After each parallel operator the model runtime's OpenMP threads spin for
// the next one before they sleep. A meeting's processing runs several
// models at once beside the BLAS's threads and the worker team, and that
// spin takes the CPUs their work needs: a recogniser window cost half as
// much again inside the processing as alone. The runtime reads
// OMP_WAIT_POLICY once, as it loads before main, and has no call to change
// it afterwards; so a program sets the variable and starts itself again.

// The policy a program runs its models with: idle threads sleep at once.
inline constexpr const char* kModelWaitPolicy = "PASSIVE";

// What OMP_WAIT_POLICY should be set to when it holds `current`:
// kModelWaitPolicy when it is unset or empty, nothing (nullptr) to keep the
// user's own value.
const char* modelWaitPolicySetting(const char* current);

// Called first thing in main, before any thread starts: when the runtime
// loaded without a policy, sets OMP_WAIT_POLICY to kModelWaitPolicy and
// replaces the process with the same program and arguments (argv as main
// got it), which then loads with it. Returns when the policy is in effect
// already (the user's or this one), or when the program cannot be started
// again; the process then keeps the runtime's default.
void restartWithModelWaitPolicy(char** argv);

// The OMP_WAIT_POLICY the runtime read as the process loaded, or "" for
// its own default.
const char* modelWaitPolicyInEffect();

} // namespace platform
