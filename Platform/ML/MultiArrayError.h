#pragma once

#include "Platform/ML/KindedError.h"

namespace platform {

enum class MultiArrayErrorKind {
    invalidShape, // a negative dimension, or more elements than memory can hold
    invalidStrides, // wrong count of strides, or a negative one
    allocationFailed,
    outOfBounds, // an index or a view past the storage
    shapeMismatch, // a copy between arrays or lists of different sizes
    typeMismatch, // typed access to an array of another element type
};

// A multi-array that cannot be made or used as asked.
class MultiArrayError : public KindedError<MultiArrayErrorKind> {
public:
    using KindedError::KindedError;
};

} // namespace platform
