#pragma once

#include "VondrelMac/Library/LibrarySnapshot.h"
#include "VondrelMac/Records/LibraryContents.h"

namespace vondrel {

// Lays the edits made in memory while a load read the library file over
// what it read, so that the load undoes none of them: `before` is the
// library as the load began, `now` as it ends. Only the parts edited
// meanwhile are looked at, entry by entry: an entry added, changed or
// removed in memory is so in `read` too; one added in memory that the file
// holds already (a built-in recipe, a known speaker) stays the file's. New
// recordings and recipes go first, as they are listed; other new items last.
void layEditsOver(LibraryContents& read, const LibrarySnapshot& before, const LibrarySnapshot& now);

} // namespace vondrel
