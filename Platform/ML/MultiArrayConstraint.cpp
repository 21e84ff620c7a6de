/*
 * Builds shape constraints in three forms and answers two questions about them: whether a
 * candidate shape fits, and how to word the accepted shapes. The flexible builders set the
 * constraint type together with the one list that type reads, and allows() and allowedShapesText()
 * switch on that type. A fixed shape has no type of its own: it is the unspecified type with a
 * non-empty shape.
 */
#include "Platform/ML/MultiArrayConstraint.h"

#include "Platform/ML/MultiArray.h"

namespace platform {

MultiArrayConstraint MultiArrayConstraint::fixed(MultiArrayDataType dataType, std::vector<int64_t> shape)
{
    // The braces fill the members in declaration order, shape before dataType; the empty last one
    // leaves the constraint type unspecified.
    return {std::move(shape), dataType, {}};
}

MultiArrayConstraint MultiArrayConstraint::enumerated(MultiArrayDataType dataType, std::vector<std::vector<int64_t>> shapes)
{
    MultiArrayConstraint constraint;
    constraint.dataType = dataType;
    // The front shape is copied before the list is moved from below. With an empty list the
    // default shape stays empty and allows() refuses every candidate.
    if (!shapes.empty())
        constraint.shape = shapes.front();
    constraint.shapeConstraint.type = ShapeConstraintType::enumerated;
    constraint.shapeConstraint.enumeratedShapes = std::move(shapes);
    return constraint;
}

MultiArrayConstraint MultiArrayConstraint::ranged(MultiArrayDataType dataType, std::vector<SizeRange> ranges)
{
    MultiArrayConstraint constraint;
    constraint.dataType = dataType;
    for (const auto& range : ranges)
        constraint.shape.push_back(range.lowerBound);
    constraint.shapeConstraint.type = ShapeConstraintType::range;
    constraint.shapeConstraint.sizeRangeForDimension = std::move(ranges);
    return constraint;
}

bool MultiArrayConstraint::allows(const std::vector<int64_t>& candidate) const
{
    switch (shapeConstraint.type) {
    case ShapeConstraintType::enumerated:
        for (const auto& allowed : shapeConstraint.enumeratedShapes)
            if (allowed == candidate)
                return true;
        return false;
    case ShapeConstraintType::range: {
        const auto& ranges = shapeConstraint.sizeRangeForDimension;
        // The ranks must agree before the loop may index candidate by a position in ranges.
        if (candidate.size() != ranges.size())
            return false;
        for (size_t i = 0; i < ranges.size(); ++i)
            if (!ranges[i].contains(candidate[i]))
                return false;
        return true;
    }
    case ShapeConstraintType::unspecified:
        return shape.empty() || shape == candidate;
    }
    return false;
}

std::string MultiArrayConstraint::allowedShapesText() const
{
    switch (shapeConstraint.type) {
    case ShapeConstraintType::enumerated: {
        std::string text = "one of ";
        for (size_t i = 0; i < shapeConstraint.enumeratedShapes.size(); ++i)
            text += (i ? ", " : "") + shapeText(shapeConstraint.enumeratedShapes[i]);
        return text;
    }
    case ShapeConstraintType::range: {
        std::string text = "[";
        for (size_t i = 0; i < shapeConstraint.sizeRangeForDimension.size(); ++i) {
            const auto& range = shapeConstraint.sizeRangeForDimension[i];
            text += (i ? ", " : "") + std::to_string(range.lowerBound);
            // An empty upper bound compares unequal to any number, so unbounded ranges come here
            // too: 1 to 16 gives "1...16", 1 without a bound gives "1...", and 3 to 3 stays "3".
            if (range.upperBound != range.lowerBound)
                text += "..." + (range.upperBound ? std::to_string(*range.upperBound) : std::string());
        }
        return text + "]";
    }
    case ShapeConstraintType::unspecified:
        return shape.empty() ? "any shape" : shapeText(shape);
    }
    return {};
}

} // namespace platform
