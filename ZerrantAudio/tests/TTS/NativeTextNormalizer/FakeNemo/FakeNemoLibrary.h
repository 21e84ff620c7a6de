#pragma once

#include <cstdint>

// What the fake normalisation library lets a test steer and count. Its
// nemo_* functions are found by name only, so they are not declared here.
extern "C" {

// Every returned text allocated, freed through nemo_free_string, and freed
// without having been handed out (or twice).
int fake_nemo_allocations();
int fake_nemo_frees();
int fake_nemo_bad_frees();
// The text the last normalising call received.
const char* fake_nemo_last_input();
uint32_t fake_nemo_last_span();
// Non-zero: the normalising functions return null.
void fake_nemo_return_null(int on);
void fake_nemo_reset();
}
