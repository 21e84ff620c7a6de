#pragma once

#include <list>

namespace platform {

// The BLAS's one pool of threads serves the whole process, so its count is
// set here and nowhere else: from the program's setting and the caps in
// force, as the smallest of them. Whoever wants fewer threads for a while
// holds a cap rather than setting the count and putting it back: two such
// holders that overlap would each put back what the other had set. All of
// it is thread-safe.

// The count the program asked for; the library's own count (which honours
// OPENBLAS_NUM_THREADS) until the program sets one.
int blasThreadSetting();
// Sets the program's count; caps in force still hold it lower. Throws
// std::invalid_argument for a count below 1.
void setBlasThreadSetting(int count);

// While it lives, the pool has no more than its limit of threads.
class BlasThreadCap {
public:
    // Throws std::invalid_argument for a limit below 1.
    explicit BlasThreadCap(int limit);
    ~BlasThreadCap();
    BlasThreadCap(const BlasThreadCap&) = delete;
    BlasThreadCap& operator=(const BlasThreadCap&) = delete;

    // Changes the limit in place. Throws std::invalid_argument below 1.
    void setLimit(int limit);

private:
    std::list<int>::iterator entry_;
};

} // namespace platform
