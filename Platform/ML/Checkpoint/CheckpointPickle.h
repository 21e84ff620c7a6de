#pragma once

#include "Platform/ML/Checkpoint/PickleObject.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ReadBudget;

// The pickle of a PyTorch checkpoint, run by a machine that knows only what
// a state dict needs: protocol 2's data opcodes, tensors rebuilt over the
// archive's storages, ordered dicts, and the inert records of the few other
// classes checkpoints name (the library version string, a training task's
// specifications and their enums). Any other opcode or global is refused
// where it stands, before anything is built from it.
//
// Bounded against hostile pickles: values nest at most kMaxDepth deep, no
// value is changed once placed in another (so none holds itself), tensors
// must lie inside their storage and storages inside their archive entry,
// a tensor's element count must not overflow, and every value, push, memo
// entry and string is charged to the file's ReadBudget as it is made.
struct CheckpointPickle {
    static constexpr int kMaxDepth = 64;

    // The byte size of the archive entry holding the storage `key`, or
    // nothing when the archive has none.
    using StorageBytes = std::function<std::optional<uint64_t>(const std::string& key)>;

    // The pickle's result. Throws ModelError(invalidModule): "The file
    // <budget's file>: its pickle …" naming the fault and its byte.
    static PickleRef run(std::string_view pickle, const StorageBytes& storageBytes, ReadBudget& budget);
};

} // namespace platform
