/*
 * Opens a PyTorch zip checkpoint: it finds the pickle in the archive, runs it into a tree of
 * PickleObjects, and takes from the tree a table of tensor views and, as JSON, whatever stands
 * beside the state dict. open() copies no tensor elements; a table entry holds a byte offset, a
 * shape and strides into the mapping. floats(), integers() and array() follow these later. The
 * ReadBudget made in open() serves the pickle run, the JSON conversion and the later copies.
 */
#include "Platform/ML/Checkpoint/TorchCheckpoint.h"

#include "Platform/ML/Checkpoint/CheckpointPickle.h"
#include "Platform/ML/ReadBudget.h"
#include "Platform/ML/ZipDirectory.h"
#include "Platform/ML/MappedFile.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/Values/Json.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

namespace fs = std::filesystem;

namespace {

using Kind = PickleObject::Kind;

// Values visited when turning the pickle's other entries into JSON: shared
// values count once per visit, so a pickle of values shared again and again
// cannot make the conversion explode.
constexpr size_t kMaxVisits = 1u << 20;

// Each visit makes a new value: the visits bound how many, and the text each
// copies (a shared string is copied again) is charged to the file's budget.
class JsonConversion {
public:
    // Keeps references only, so the name and the budget must outlive the conversion; in open()
    // both do.
    JsonConversion(const std::string& where, ReadBudget& budget)
        : where_(where)
        , budget_(budget)
    {
    }

    // Recurses through items and entries. It comes to an end because a placed value no longer
    // changes and so cannot hold itself.
    Json convert(const PickleObject& value)
    {
        // Counts over the whole life of the object, not per call. Lists that each hold the next
        // one twice double the visits at each level: 20 levels take 1,048,575 and pass, 21 levels
        // are refused.
        if (++visits_ > kMaxVisits)
            throw ModelError::invalidFile(where_, ": its pickle shares values more often than a checkpoint does");
        if (!value.text.empty())
            budget_.charge(value.text.size(), 1, "the entries beside its state dict");
        switch (value.kind) {
        // Tensors and storages become null, so their keys stay visible in the JSON without any
        // elements.
        case Kind::none:
        case Kind::tensor:
        case Kind::storage:
            return nullptr;
        case Kind::boolean:
            return value.boolean;
        case Kind::integer:
            return value.integer;
        case Kind::real:
            return value.real;
        case Kind::text:
        case Kind::global:
            return value.text;
        case Kind::list:
        case Kind::tuple: {
            Json array = Json::array();
            for (const auto& item : value.items)
                array.push_back(convert(*item));
            return array;
        }
        case Kind::dict:
        case Kind::record: {
            // The class name goes in first, under a key of its own, so a record can be told from a
            // plain dict.
            Json object = Json::object();
            if (value.kind == Kind::record)
                object["__class__"] = value.text;
            // Keys are flattened to text, so the integer 1 and the text "1" land on one member and
            // the later entry wins.
            for (const auto& [key, item] : value.entries)
                object[keyText(*key)] = convert(*item);
            return object;
        }
        }
        return nullptr;
    }

private:
    // JSON members need text keys. Simple keys take the form Python prints, such as "True" or
    // "None"; others use their JSON text, so the tuple (1, 2) becomes "[1,2]".
    std::string keyText(const PickleObject& key)
    {
        switch (key.kind) {
        case Kind::text:
            return key.text;
        case Kind::integer:
            return std::to_string(key.integer);
        case Kind::boolean:
            return key.boolean ? "True" : "False";
        case Kind::none:
            return "None";
        default:
            return convert(key).dump();
        }
    }

    const std::string& where_;
    ReadBudget& budget_;
    size_t visits_ = 0;
};

// Returns the first match or null. The pointer belongs to the dict's tree and is good only while
// that tree lives.
const PickleObject* entryOf(const PickleObject& dict, std::string_view name)
{
    for (const auto& [key, value] : dict.entries)
        if (key->kind == Kind::text && key->text == name)
            return value.get();
    return nullptr;
}

bool mapsNamesToTensors(const PickleObject& dict)
{
    // An empty dict would pass the loop below without a single tensor, so it is ruled out first.
    if (dict.entries.empty())
        return false;
    for (const auto& [key, value] : dict.entries)
        if (key->kind != Kind::text || value->kind != Kind::tensor)
            return false;
    return true;
}

} // namespace

int64_t TorchCheckpoint::Tensor::elementCount() const
{
    int64_t count = 1;
    // A repeating view can have dimensions far beyond the bytes stored, so the product may not
    // fit. It then stops at the largest int64_t instead of wrapping to a small or negative count.
    for (int64_t dimension : shape)
        if (__builtin_mul_overflow(count, dimension, &count))
            return std::numeric_limits<int64_t>::max();
    return count;
}

TorchCheckpoint TorchCheckpoint::open(const fs::path& file)
{
    const std::string where = file.string();
    const auto fail = [&](const std::string& cause) {
        return ModelError::invalidFile(where, " " + cause);
    };
    std::string failure;
    auto mapping = MappedFile::open(file, failure);
    if (!mapping)
        throw fail(failure);
    const auto directory = ZipDirectory::read(*mapping, file);
    if (directory.entries.empty())
        throw fail("is an empty zip archive");
    // The writer puts every entry under one folder named after the file
    // (or "archive"); readers take it from the first entry.
    const auto& first = directory.entries.front().name;
    // A first entry "model/data.pkl" gives the folder "model/", slash included, so the names
    // looked up below are plain concatenations. A slash at position 0 would mean a folder without
    // a name.
    const auto slash = first.find('/');
    if (slash == std::string::npos || slash == 0)
        throw fail("is not a PyTorch checkpoint (its first entry " + first + " is in no folder)");
    const std::string folder = first.substr(0, slash + 1);
    const auto* pickle = directory.find(folder + "data.pkl");
    if (!pickle)
        throw fail("is not a PyTorch checkpoint (no " + folder + "data.pkl)");
    // Method 0 is a stored, uncompressed entry. The pickle is read straight from the mapping,
    // which works only for those.
    if (pickle->method != 0)
        throw fail("has a compressed " + folder + "data.pkl");
    if (pickle->size > kMaxPickleBytes)
        throw fail("has a pickle of " + std::to_string(pickle->size) + " bytes");

    // Writers that note the byte order say "little"; storages of the other
    // order would be read as other numbers.
    if (const auto* order = directory.find(folder + "byteorder"); order && order->method == 0) {
        // Takes 16 bytes at most, enough to tell "little" from anything else and to keep the error
        // message short.
        const std::string_view text(reinterpret_cast<const char*>(mapping->bytes()) + order->dataOffset, std::min<uint64_t>(order->size, 16));
        if (text != "little")
            throw fail("holds storages of byte order \"" + std::string(text) + "\", not little-endian");
    }
    const auto storageEntry = [&](const std::string& key) { return directory.find(folder + "data/" + key); };
    // Lets the pickle run ask for a storage's size by key; nullopt means the archive has no such
    // entry.
    const CheckpointPickle::StorageBytes storageBytes = [&](const std::string& key) -> std::optional<uint64_t> {
        const auto* entry = storageEntry(key);
        if (!entry)
            return std::nullopt;
        // Storages are read in place: a writer never compresses them.
        if (entry->method != 0)
            throw fail("has a compressed storage " + folder + "data/" + key);
        return entry->size;
    };
    const std::string_view pickleBytes(reinterpret_cast<const char*>(mapping->bytes()) + pickle->dataOffset, pickle->size);
    // Shared, because the checkpoint keeps it after open() returns and charges later copies to it.
    auto budget = std::make_shared<ReadBudget>(file, mapping->size());
    const auto root = CheckpointPickle::run(pickleBytes, storageBytes, *budget);
    if (root->kind != Kind::dict)
        throw fail("holds no dict at its top");

    // Two layouts are accepted: a dict with a "state_dict" entry beside other data, or a bare dict
    // whose entries all map names to tensors. In the second the root itself is the state dict. The
    // raw pointer stays valid because root lives until open() returns.
    const PickleObject* stateDict = entryOf(*root, "state_dict");
    const bool plain = !stateDict && mapsNamesToTensors(*root);
    if (plain)
        stateDict = root.get();
    if (!stateDict || stateDict->kind != Kind::dict)
        throw fail("holds no state dict");

    TorchCheckpoint checkpoint;
    for (const auto& [key, value] : stateDict->entries) {
        // Entries that are not named tensors are passed over without an error, and they do not
        // reach the JSON either when they sit inside "state_dict".
        if (key->kind != Kind::text || value->kind != Kind::tensor)
            continue;
        const auto* entry = storageEntry(value->storage->text);
        const size_t elementSize = tensorElementSize(value->dataType);
        Tensor tensor;
        tensor.dataType = value->dataType;
        tensor.shape = value->shape;
        tensor.strides = value->strides;
        tensor.repeats = value->repeats;
        // The view's offset counts elements and the entry's counts bytes: a float32 view starting
        // at element 10 of a storage at byte 4096 begins at 4136.
        tensor.offset = entry->dataOffset + static_cast<size_t>(value->offset) * elementSize;
        // If the pickle sets a name twice, the later tensor replaces the earlier one.
        checkpoint.tensors_.insert_or_assign(key->text, std::move(tensor));
    }

    JsonConversion conversion(where, *budget);
    // Stays empty for the bare layout, where the root holds nothing but tensors.
    Json information = Json::object();
    if (!plain)
        for (const auto& [key, value] : root->entries)
            if (!(key->kind == Kind::text && key->text == "state_dict"))
                information[key->kind == Kind::text ? key->text : conversion.convert(*key).dump()] = conversion.convert(*value);
    // Falls back to an empty object when the entry is absent or not a dict, so hyperParameters()
    // gives an object in either case.
    Json hyperParameters = information.contains("hyper_parameters") && information["hyper_parameters"].is_object()
        ? information["hyper_parameters"]
        : Json::object();
    checkpoint.mapping_ = std::move(mapping);
    checkpoint.budget_ = std::move(budget);
    checkpoint.hyperParameters_ = std::make_shared<const Json>(std::move(hyperParameters));
    checkpoint.information_ = std::make_shared<const Json>(std::move(information));
    checkpoint.path_ = file;
    return checkpoint;
}

std::vector<int64_t> TorchCheckpoint::shapeOf(const std::string& name) const
{
    const auto& entry = tensor(name);
    // A caller that learns a shape here may size buffers by it, so a view that repeats elements is
    // refused before its shape is given out.
    checkRepeats(name, entry, Repeats::refused);
    return entry.shape;
}

ModelError TorchCheckpoint::tensorError(const std::string& name, const std::string& what) const
{
    return invalid(": the tensor " + name + " " + what);
}

void TorchCheckpoint::checkRepeats(const std::string& name, const Tensor& tensor, Repeats repeats) const
{
    // A stride of 0 lets a few stored bytes stand for a huge tensor, so a caller has to allow such
    // views explicitly.
    if (tensor.repeats && repeats == Repeats::refused)
        throw tensorError(name, "is a view of the shape " + shapeText(tensor.shape) + " that repeats its storage's elements");
}

// Copies a view into row-major order whatever its strides. T must match the stored type, which
// floats() and integers() check before calling. The charge comes before the allocation, so a
// refused size is never allocated.
template <typename T>
std::vector<T> TorchCheckpoint::elements(const std::string& name, const Tensor& tensor, Repeats repeats) const
{
    checkRepeats(name, tensor, repeats);
    const int64_t count = budget_->elementCount(tensor.shape, "the tensor " + name);
    budget_->charge(static_cast<uint64_t>(count), sizeof(T), "the tensor " + name);
    std::vector<T> values(static_cast<size_t>(count));
    if (count == 0)
        return values;
    const unsigned char* base = mapping_->bytes() + tensor.offset;
    const size_t rank = tensor.shape.size();
    std::vector<int64_t> index(rank, 0);
    // Strides count elements. For shape {2, 3} with strides {1, 2}, a transposed view, the
    // elements are read in the order 0, 2, 4, 1, 3, 5.
    for (int64_t i = 0; i < count; ++i) {
        int64_t element = 0;
        for (size_t d = 0; d < rank; ++d)
            element += index[d] * tensor.strides[d];
        // Copied bytewise because an archive entry can start at an offset that is not aligned for
        // T.
        std::memcpy(&values[static_cast<size_t>(i)], base + static_cast<size_t>(element) * sizeof(T), sizeof(T));
        // Steps the index like an odometer: the last dimension moves fastest, and one that reaches
        // its size returns to 0 and carries to the one before. A scalar has no dimensions, so the
        // loop body is skipped.
        for (size_t d = rank; d-- > 0;) {
            if (++index[d] < tensor.shape[d])
                break;
            index[d] = 0;
        }
    }
    return values;
}

std::vector<float> TorchCheckpoint::floats(const std::string& name, Repeats repeats) const
{
    const auto& entry = tensor(name);
    // Nothing is converted here: half or double elements are refused, not widened or narrowed.
    if (entry.dataType != DataType::float32)
        throw tensorError(name, "is not of float32");
    return elements<float>(name, entry, repeats);
}

std::vector<float> TorchCheckpoint::floats(const std::string& name, const std::vector<int64_t>& shape, Repeats repeats) const
{
    // Compares the entry's own shape and not shapeOf(), which would refuse a repeating view even
    // when the caller allows it.
    if (const auto& entry = tensor(name); entry.shape != shape)
        throw misshapen(name, shapeText(shape));
    return floats(name, repeats);
}

std::vector<int64_t> TorchCheckpoint::integers(const std::string& name, Repeats repeats) const
{
    const auto& entry = tensor(name);
    if (entry.dataType != DataType::int64)
        throw tensorError(name, "is not of int64");
    return elements<int64_t>(name, entry, repeats);
}

// Wraps the mapped bytes without copying when they are aligned for float, and otherwise returns a
// row-major copy made by floats(). Callers must not write to the result, as it may lie over the
// mapping, which is held as const.
MultiArray TorchCheckpoint::array(const std::string& name, Repeats repeats) const
{
    const auto& entry = tensor(name);
    if (entry.dataType != DataType::float32)
        throw tensorError(name, "is not of float32");
    checkRepeats(name, entry, repeats);
    if (entry.offset % alignof(float) != 0)
        return MultiArray::fromValues(entry.shape, std::span<const float>(floats(name, repeats)));
    // Strides of size-1 dimensions (and of 0, where allowed) are kept as written.
    auto* data = const_cast<unsigned char*>(mapping_->bytes() + entry.offset);
    // The last argument shares ownership with mapping_ while pointing at the MappedFile, so the
    // mapping lives as long as that owner is held, even after the checkpoint is gone.
    return MultiArray::wrapping(data, entry.shape, MultiArrayDataType::float32, entry.strides,
        std::shared_ptr<void>(mapping_, const_cast<MappedFile*>(mapping_.get())));
}

const Json& TorchCheckpoint::hyperParameters() const { return *hyperParameters_; }
const Json& TorchCheckpoint::information() const { return *information_; }

} // namespace platform
