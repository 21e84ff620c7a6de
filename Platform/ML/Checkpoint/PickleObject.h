#pragma once

#include "Platform/ML/Checkpoint/TensorDataType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One value a checkpoint's pickle built: plain data, a reference to a
// tensor over a stored storage, or an inert record of one of the few
// classes a checkpoint may name. Shared: the pickle's memo refers to values
// more than once.
struct PickleObject {
    enum class Kind {
        none,
        boolean,
        integer,
        real,
        text,
        list,
        tuple,
        dict,
        global,  // a class or function named by the pickle (text: "module.name")
        storage, // text: the storage's key; integer: its element count; dataType
        tensor,
        record, // text: the class; entries: its fields; for an enum member, "name" or "value"
    };
    using DataType = TensorDataType;

    Kind kind = Kind::none;
    bool boolean = false;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
    DataType dataType = DataType::float32;
    std::vector<std::shared_ptr<PickleObject>> items;                                        // list, tuple
    std::vector<std::pair<std::shared_ptr<PickleObject>, std::shared_ptr<PickleObject>>> entries; // dict, record

    // A tensor: its storage (kind storage), and its view in elements.
    std::shared_ptr<PickleObject> storage;
    int64_t offset = 0;
    std::vector<int64_t> shape;
    std::vector<int64_t> strides;
    // The view repeats elements: a stride of 0 over more than one element,
    // or more elements than its storage holds.
    bool repeats = false;

    // Set once the value is placed in another: from then on it does not
    // change, so no value can come to hold itself.
    bool placed = false;
    int depth = 1;
};

using PickleRef = std::shared_ptr<PickleObject>;

} // namespace platform
