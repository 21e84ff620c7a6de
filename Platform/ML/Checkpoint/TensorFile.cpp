/*
 * Builds the shape check and the errors shared by all format readers on top of their virtual
 * methods, with invalid() adding the reader's path.
 */
#include "Platform/ML/Checkpoint/TensorFile.h"

#include "Platform/ML/MultiArray.h"

namespace platform {

std::vector<float> TensorFile::floats(const std::string& name, const std::vector<int64_t>& shape) const
{
    expect(name, shape);
    return floats(name);
}

void TensorFile::expect(const std::string& name, const std::vector<int64_t>& shape) const
{
    // A name the file lacks leaves through shapeOf() as missing(), before shapes are compared.
    if (shapeOf(name) != shape)
        throw misshapen(name, shapeText(shape));
}

ModelError TensorFile::invalid(std::string_view cause) const { return ModelError::invalidFile(path().string(), cause); }

ModelError TensorFile::missing(const std::string& name) const
{
    return invalid(" has no " + std::string(itemNoun()) + " " + name);
}

ModelError TensorFile::misshapen(const std::string& name, const std::string& wanted) const
{
    // Prints "none" for an absent name, so that building this error does not itself throw
    // missing().
    const auto shape = contains(name) ? shapeText(storedShapeOf(name)) : std::string("none");
    return invalid(": the " + std::string(itemNoun()) + " " + name + " has the shape " + shape + ", not " + wanted);
}

} // namespace platform
