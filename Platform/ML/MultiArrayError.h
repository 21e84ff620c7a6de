#pragma once

#include "Platform/Values/KindedError.h"

namespace platform {

enum class MultiArrayErrorKind {
    invalidShape,   // a negative dimension, or more elements than memory can hold
    invalidStrides, // wrong count of strides, or a negative one
    allocationFailed,
    outOfBounds,   // an index or a view past the storage
    shapeMismatch, // a copy between arrays or lists of different sizes
    typeMismatch,  // typed access to an array of another element type
};

// A multi-array that cannot be made or used as asked.
class MultiArrayError : public KindedError<MultiArrayError, MultiArrayErrorKind> {
public:
    // `message` is the text to show.
    MultiArrayError(Kind kind, const std::string& message)
        : KindedError(kind, message, message)
    {
    }
};

} // namespace platform
