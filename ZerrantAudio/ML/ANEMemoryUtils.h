#pragma once

#include "Platform/ML/MultiArray.h"
#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <optional>
#include <vector>

// Model arrays laid out for the neural accelerator: storage aligned to 64
// bytes, innermost rows raised to multiples of 16 elements.
namespace zerrant::ANEMemoryUtils {

inline constexpr int64_t alignment = 64;
inline constexpr int64_t strideMultiple = 16;

enum class ANEMemoryErrorKind {
    allocationFailed,
    invalidShape,
    unsupportedDataType
};

class ANEMemoryError : public platform::KindedError<ANEMemoryError, ANEMemoryErrorKind> {
public:
    explicit ANEMemoryError(Kind kind)
        : KindedError(kind)
    {
    }
    static constexpr platform::RawValueTable<Kind, 3> kindNames{"ANEMemoryError", {{
                                                                                      {Kind::allocationFailed, "allocationFailed"},
                                                                                      {Kind::invalidShape, "invalidShape"},
                                                                                      {Kind::unsupportedDataType, "unsupportedDataType"},
                                                                                  }}};
};

// Last stride 1; the row (last dimension, raised to a multiple of 16 when the
// rank is above 1) times the inner dimensions outwards: [1, 3, 100] → [336, 112, 1].
std::vector<int64_t> alignedStrides(const std::vector<int64_t>& shape);
// 2, 4 or 8 bytes (int32: 4).
int64_t elementSize(platform::MultiArrayDataType dataType);
// Elements the strided layout spans: first stride × first dimension (0 for no dimensions).
int64_t stridedSpan(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides);

// Bytes allocated for an aligned array: the strided span rounded up to a
// multiple of 64, at least 64. Throws allocationFailed when that does not fit int64.
int64_t allocationSize(const std::vector<int64_t>& shape, platform::MultiArrayDataType dataType);

// A new array over 64-byte aligned storage (a multiple of 64 bytes, at least
// 64) with aligned strides. Throws allocationFailed, or the platform's error.
platform::MultiArray createAlignedArray(const std::vector<int64_t>& shape, platform::MultiArrayDataType dataType,
    bool zeroClear);

// A view into the source's storage from `offset` elements, with the given
// strides (aligned ones when absent); it keeps the source's storage alive.
// Throws invalidShape when its strided span passes the source's.
platform::MultiArray createView(const platform::MultiArray& source, int64_t offset, const std::vector<int64_t>& shape,
    std::optional<std::vector<int64_t>> strides = std::nullopt);

// A new aligned float16 array of the source's shape. Throws
// unsupportedDataType for a source that is not float32.
platform::MultiArray convertToFloat16(const platform::MultiArray& source);

// Copies between arrays of equal shape and type with unit innermost strides:
// one block when the strides agree, else row by row. Throws
// std::invalid_argument when the arrays do not meet that.
void optimizedCopy(const platform::MultiArray& from, const platform::MultiArray& to);

// Writes the value into every element of a float32 or int32 array (as the
// storage's first count() elements); other types are left unchanged.
void fill(const platform::MultiArray& array, double value);
// Reads the first and last element (warms the pages).
void prefetch(const platform::MultiArray& array);

} // namespace zerrant::ANEMemoryUtils
