#pragma once

namespace vondrel {

// The account states a cloud account resolver answers with. The resolver
// may answer a value outside these five; callers treat that as unknown.
enum class CKAccountStatus : int {
    couldNotDetermine = 0,
    available = 1,
    restricted = 2,
    noAccount = 3,
    temporarilyUnavailable = 4,
};

} // namespace vondrel
