#pragma once

#include "Platform/ML/Checkpoint/TensorDataType.h"
#include "Platform/ML/ModelError.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a network asks of a model file's tensors, whatever format holds them
// (SafetensorsFile, TorchCheckpoint, NumpyArchive): their names, shapes and
// element types, and their elements as float32, every copy charged to a
// ReadBudget of the file first. Every refusal is a ModelError of invalid()'s
// form, naming the file.
class TensorFile {
public:
    virtual ~TensorFile() = default;

    virtual const std::filesystem::path& path() const = 0;
    virtual std::vector<std::string> names() const = 0;
    virtual bool contains(const std::string& name) const = 0;
    // The shape of a tensor that can be read; missing() for one the file lacks.
    virtual std::vector<int64_t> shapeOf(const std::string& name) const = 0;
    virtual TensorDataType dataTypeOf(const std::string& name) const = 0;
    // The elements as float32 in row-major order; missing() for a tensor the
    // file lacks, invalid() for one whose elements are not read as floats.
    virtual std::vector<float> floats(const std::string& name) const = 0;

    // The same for a tensor that must have `shape`: missing() or
    // misshapen() before anything is copied.
    std::vector<float> floats(const std::string& name, const std::vector<int64_t>& shape) const;
    // misshapen() unless the tensor has `shape`.
    void expect(const std::string& name, const std::vector<int64_t>& shape) const;

    // "The file <path>" and then `cause` (ModelError::invalidFile).
    ModelError invalid(std::string_view cause) const;
    // "The file <path> has no tensor <name>."
    ModelError missing(const std::string& name) const;
    // "The file <path>: the tensor <name> has the shape [..], not <wanted>."
    ModelError misshapen(const std::string& name, const std::string& wanted) const;

protected:
    // The entry of `name` in a reader's map of its tensors; missing() when
    // it has none.
    template <typename Map>
    const typename Map::mapped_type& tensorIn(const Map& tensors, const std::string& name) const
    {
        const auto found = tensors.find(name);
        if (found == tensors.end())
            throw missing(name);
        return found->second;
    }
    // The names of such a map, in its order.
    template <typename Map>
    static std::vector<std::string> keysOf(const Map& tensors)
    {
        std::vector<std::string> names;
        for (const auto& entry : tensors)
            names.push_back(entry.first);
        return names;
    }

    // What the format calls one of its tensors ("tensor", "array").
    virtual std::string_view itemNoun() const { return "tensor"; }
    // The shape as stored, for messages: never refused.
    virtual std::vector<int64_t> storedShapeOf(const std::string& name) const { return shapeOf(name); }
};

} // namespace platform
