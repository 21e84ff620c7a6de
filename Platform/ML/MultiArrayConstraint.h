#pragma once

#include "Platform/ML/MultiArrayDataType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The sizes one dimension may take; no upper bound means unbounded.
struct SizeRange {
    int64_t lowerBound = 0;
    std::optional<int64_t> upperBound;

    bool contains(int64_t size) const { return size >= lowerBound && (!upperBound || size <= *upperBound); }
    friend bool operator==(const SizeRange&, const SizeRange&) = default;
};

enum class ShapeConstraintType {
    unspecified,
    enumerated,
    range
};

// Which shapes a flexible feature accepts besides its default shape.
struct MultiArrayShapeConstraint {
    ShapeConstraintType type = ShapeConstraintType::unspecified;
    std::vector<std::vector<int64_t>> enumeratedShapes; // type enumerated
    std::vector<SizeRange> sizeRangeForDimension;       // type range

    friend bool operator==(const MultiArrayShapeConstraint&, const MultiArrayShapeConstraint&) = default;
};

// Element type and shapes of a multi-array feature. `shape` is the fixed
// shape, or the default one of a flexible feature (may be empty).
struct MultiArrayConstraint {
    std::vector<int64_t> shape;
    MultiArrayDataType dataType = MultiArrayDataType::float32;
    MultiArrayShapeConstraint shapeConstraint;

    static MultiArrayConstraint fixed(MultiArrayDataType dataType, std::vector<int64_t> shape);
    // The default shape is the first enumerated one.
    static MultiArrayConstraint enumerated(MultiArrayDataType dataType, std::vector<std::vector<int64_t>> shapes);
    // The default shape is the lower bounds.
    static MultiArrayConstraint ranged(MultiArrayDataType dataType, std::vector<SizeRange> ranges);

    // Whether an array of this shape may be given: one of the enumerated
    // shapes, within every range, equal to the fixed shape, or anything when
    // no shape is declared at all.
    bool allows(const std::vector<int64_t>& candidate) const;
    // "[1, 80, 3000]", "one of [1, 10], [1, 20]", "[1, 1...16, 1...]"
    std::string allowedShapesText() const;

    friend bool operator==(const MultiArrayConstraint&, const MultiArrayConstraint&) = default;
};

} // namespace platform
