#pragma once

#include <malloc.h>

namespace zerrant {

// Gives the memory the allocator holds free back to the system. The
// diarizer's predictions free far more than the run keeps, in the arenas of
// every thread that ran them, and an arena keeps what it freed resident
// (only its top end is ever returned), so without this the resident size
// grows with the recording although what is kept grows slowly.
inline void releaseFreeMemory()
{
    ::malloc_trim(0);
}

} // namespace zerrant
