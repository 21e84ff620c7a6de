/*
 * Reads a checkpoint's pickle into a tree of PickleObject values without importing or running what
 * it names. run loops over opcodes: operands come from a byte cursor, values go onto a stack,
 * marks remember where a group began, and the memo lets a value be used again. Globals stay mere
 * names from a fixed list, and reduce, newObject, build and storage give the permitted ones their
 * meaning. Tensors become checked descriptions of a view into a storage; no element is read here.
 * Input outside these rules ends in a ModelError from fail, and memory is counted on the
 * ReadBudget.
 */
#include "Platform/ML/Checkpoint/CheckpointPickle.h"

#include "Platform/ML/ReadBudget.h"
#include "Platform/ML/ModelError.h"

#include <bit>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

using Kind = PickleObject::Kind;

constexpr int kMaxTensorDimensions = 16;
constexpr size_t kMaxGlobalName = 256;
// What the machine's own bookkeeping costs: a memo entry beside its value,
// a shared value's control block.
constexpr uint64_t kMemoEntryBytes = 64;
constexpr uint64_t kValueBytes = sizeof(PickleObject) + 16;

// Being in allowedGlobal's list only lets a pickle name a global. What can be done with it is
// decided separately in reduce, newObject and storage, so a new name needs a branch there as well.
const char* const kOrderedDict = "collections.OrderedDict";
const char* const kRebuildTensor = "torch._utils._rebuild_tensor_v2";
const char* const kFloatStorage = "torch.FloatStorage";
const char* const kLongStorage = "torch.LongStorage";
const char* const kTorchVersion = "torch.torch_version.TorchVersion";
const char* const kSpecifications = "pyannote.audio.core.task.Specifications";
const char* const kProblem = "pyannote.audio.core.task.Problem";
const char* const kResolution = "pyannote.audio.core.task.Resolution";
const char* const kGetattr = "builtins.getattr";

// Members of these classes become records holding either a "value" or a "name" entry, depending on
// how the pickle spells them.
bool isEnumClass(const std::string& name) { return name == kProblem || name == kResolution; }

// The globals a checkpoint may name, spelled "module.name" (Python 2's
// builtins module under its Python 3 name).
std::optional<std::string> allowedGlobal(const std::string& module, const std::string& name)
{
    // Module "__builtin__" with name "getattr" becomes "builtins.getattr" and matches. The whole
    // joined string has to be equal; no prefix or pattern is accepted.
    const std::string full = (module == "__builtin__" ? std::string("builtins") : module) + "." + name;
    for (const char* allowed :
        {kOrderedDict, kRebuildTensor, kFloatStorage, kLongStorage, kTorchVersion, kSpecifications, kProblem, kResolution, kGetattr})
        if (full == allowed)
            return full;
    return std::nullopt;
}

// The state of one reading. The stack holds finished and half-built values, marks_ holds stack
// heights, and a value can be shared between stack, memo and containers. The budget and the
// storage lookup are held by reference and must outlive the machine.
class Machine {
public:
    Machine(std::string_view pickle, const CheckpointPickle::StorageBytes& storageBytes, ReadBudget& budget)
        : pickle_(pickle)
        , storageBytes_(storageBytes)
        , budget_(budget)
        , where_(budget.file().string())
    {
    }

    // Each turn consumes at least the opcode's byte, so the loop ends at STOP, at a failure or at
    // the end of the input. Bytes after STOP are not looked at.
    PickleRef run()
    {
        while (true) {
            opcodeAt_ = at_;
            const auto opcode = static_cast<unsigned char>(byte());
            switch (opcode) {
            case 0x80: { // PROTO
                const auto version = static_cast<unsigned char>(byte());
                // Lower protocol numbers pass as well: the opcodes themselves decide what can be
                // read.
                if (version > 2)
                    throw fail("is of protocol " + std::to_string(version) + ", not 2");
                break;
            }
            case '.': // STOP
                // A complete pickle leaves exactly one value and no open mark; anything else means
                // that values were lost or a group never closed.
                if (stack_.size() != 1 || !marks_.empty())
                    throw fail("stops with " + std::to_string(stack_.size()) + " values on its stack");
                return stack_.back();
            case '(':
                if (marks_.size() >= static_cast<size_t>(CheckpointPickle::kMaxDepth))
                    throw fail("nests deeper than " + std::to_string(CheckpointPickle::kMaxDepth));
                // The mark is the stack's present height. Values pushed from now on belong to the
                // group until popMark closes it.
                charge(1, sizeof(size_t), "marks");
                marks_.push_back(stack_.size());
                break;
            case '}':
                push(make(Kind::dict));
                break;
            case ']':
                push(make(Kind::list));
                break;
            case ')':
                push(make(Kind::tuple));
                break;
            case 't':
                push(tuple(popMark()));
                break;
            case 0x85:
            case 0x86:
            case 0x87: {
                // The opcode carries the count: 0x86 less 0x84 is 2. The floor is added in the
                // check so that the tuple cannot take values from below an open mark.
                const size_t count = opcode - 0x84;
                if (stack_.size() < count + floor())
                    throw fail("builds a tuple from too few values");
                std::vector<PickleRef> items(stack_.end() - static_cast<std::ptrdiff_t>(count), stack_.end());
                stack_.resize(stack_.size() - count);
                push(tuple(std::move(items)));
                break;
            }
            case 's': {
                // The value was pushed last, so it comes off before its key; the dict beneath them
                // stays on the stack.
                auto value = pop();
                auto key = pop();
                setItem(top(), std::move(key), std::move(value));
                break;
            }
            case 'u': {
                auto items = popMark();
                if (items.size() % 2)
                    throw fail("sets a key without a value");
                // With the mark closed, the top is the dict that lay under it. The reference stays
                // valid through the loop because setItem never pushes onto the stack.
                auto& target = top();
                for (size_t i = 0; i < items.size(); i += 2)
                    setItem(target, items[i], items[i + 1]);
                break;
            }
            case 'a': {
                auto value = pop();
                append(top(), std::move(value));
                break;
            }
            case 'e': {
                auto items = popMark();
                auto& target = top();
                for (auto& item : items)
                    append(target, std::move(item));
                break;
            }
            case 'X': {
                // take compares the length with what is left before the string is copied, so a
                // declared length of 4 GB in a short pickle fails without an allocation.
                const auto length = little(4);
                push(text(std::string(take(length))));
                break;
            }
            case 'J':
                // The cast to 32 bits gives the sign: FF FF FF FF becomes -1. The one- and
                // two-byte forms below are unsigned, so FF there is 255.
                push(integer(static_cast<int32_t>(little(4))));
                break;
            case 'K':
                push(integer(static_cast<int64_t>(little(1))));
                break;
            case 'M':
                push(integer(static_cast<int64_t>(little(2))));
                break;
            case 0x8a: { // LONG1: little-endian two's complement
                const auto length = little(1);
                // Eight bytes fill the 64-bit value; a ninth would need a shift by 64, which C++
                // leaves undefined.
                if (length > 8)
                    throw fail("holds an integer of " + std::to_string(length) + " bytes");
                const auto bytes = take(length);
                uint64_t value = 0;
                for (size_t i = 0; i < length; ++i)
                    value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
                // Extends the sign of a short number: the single byte FF gives 255, its top bit is
                // set, and filling the bits from 8 up makes it -1. The two bytes FF 00 stay 255.
                // No bytes at all mean 0, and eight bytes already hold their sign.
                if (length > 0 && length < 8 && (static_cast<unsigned char>(bytes[length - 1]) & 0x80))
                    value |= ~uint64_t{0} << (8 * length);
                push(integer(static_cast<int64_t>(value)));
                break;
            }
            case 'G': { // BINFLOAT: big-endian double
                const auto bytes = take(8);
                uint64_t bits = 0;
                // The first byte ends up highest: 3F F0 followed by six zero bytes gives 1.0.
                for (size_t i = 0; i < 8; ++i)
                    bits = bits << 8 | static_cast<unsigned char>(bytes[i]);
                auto value = make(Kind::real);
                value->real = std::bit_cast<double>(bits);
                push(std::move(value));
                break;
            }
            case 0x88:
            case 0x89: {
                auto value = make(Kind::boolean);
                value->boolean = opcode == 0x88;
                push(std::move(value));
                break;
            }
            case 'N':
                push(make(Kind::none));
                break;
            case 'q':
                // Storing in the memo leaves the value on the stack.
                remember(little(1));
                break;
            case 'r':
                remember(little(4));
                break;
            case 'h':
                // Pushes the same object again, not a copy, which is why place has to freeze
                // values once they sit in a container.
                push(recall(little(1)));
                break;
            case 'j':
                push(recall(little(4)));
                break;
            case 'c': {
                // Two lines follow the opcode, module first and then name; the order of these
                // reads matters.
                const auto module = line();
                const auto name = line();
                const auto allowed = allowedGlobal(module, name);
                if (!allowed)
                    throw fail("names " + module + "." + name + ", which a checkpoint's tensors do not need");
                auto value = make(Kind::global);
                value->text = *allowed;
                push(std::move(value));
                break;
            }
            case 'R': {
                // The argument tuple lies above the callable, here and for NEWOBJ.
                auto arguments = pop();
                auto callable = pop();
                push(reduce(*callable, *arguments));
                break;
            }
            case 0x81: { // NEWOBJ
                auto arguments = pop();
                auto type = pop();
                push(newObject(*type, *arguments));
                break;
            }
            case 'b': {
                auto state = pop();
                // The target stays on the stack and is changed in place; only the state is taken
                // off.
                build(top(), *state);
                break;
            }
            case 'Q': {
                auto identifier = pop();
                push(storage(*identifier));
                break;
            }
            default:
                throw fail(std::string("uses opcode 0x") + hex(opcode) + ", which a checkpoint's tensors do not need");
            }
        }
    }

private:
    static std::string hex(unsigned char byte)
    {
        const char* digits = "0123456789abcdef";
        return {digits[byte >> 4], digits[byte & 15]};
    }

    ModelError fail(const std::string& cause) const
    {
        // Names the byte where the current opcode starts, not where its operand went wrong.
        return ModelError::invalidFile(where_, ": its pickle " + cause + " (at byte " + std::to_string(opcodeAt_) + ")");
    }

    char byte()
    {
        if (at_ >= pickle_.size())
            throw fail("ends before its STOP");
        return pickle_[at_++];
    }

    std::string_view take(uint64_t count)
    {
        // at_ never passes the pickle's size, so the subtraction cannot wrap; adding count to at_
        // instead could, for a huge count.
        if (count > pickle_.size() - at_)
            throw fail("reaches past its end");
        const auto piece = pickle_.substr(at_, count);
        at_ += count;
        return piece;
    }

    // Lowest byte first: 34 12 gives 0x34 + 0x12 * 256 = 4660. Callers ask for 1, 2 or 4 bytes, so
    // the result fits well inside 64 bits.
    uint64_t little(int count)
    {
        const auto bytes = take(static_cast<uint64_t>(count));
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        return value;
    }

    std::string line()
    {
        const auto end = pickle_.find('\n', at_);
        // The line feed may come after at most 256 characters. It is not part of the name, but the
        // cursor moves past it.
        if (end == std::string_view::npos || end - at_ > kMaxGlobalName)
            throw fail("names a global without a line end");
        std::string text(pickle_.substr(at_, end - at_));
        at_ = end + 1;
        return text;
    }

    // Every value, push, memo entry and text counts against the file's
    // budget: a pickle of a few megabytes cannot hold gigabytes.
    void charge(uint64_t count, uint64_t bytes, const char* what)
    {
        budget_.charge(count, bytes, std::string("its pickle's ") + what + " (at byte " + std::to_string(opcodeAt_) + ")");
    }

    void remember(uint64_t index)
    {
        charge(1, kMemoEntryBytes, "memo");
        // The map costs one entry for any index, so a pickle may store at 4294967295 without a
        // table of that length. A second store at an index replaces the first.
        memo_[index] = top();
    }

    PickleRef make(Kind kind)
    {
        // The charge comes before the allocation it pays for. Text is charged on top of this by
        // its length, one byte a character.
        charge(1, kValueBytes, "values");
        auto value = std::make_shared<PickleObject>();
        value->kind = kind;
        return value;
    }
    PickleRef integer(int64_t number)
    {
        auto value = make(Kind::integer);
        value->integer = number;
        return value;
    }
    PickleRef text(std::string content)
    {
        auto value = make(Kind::text);
        charge(content.size(), 1, "strings");
        value->text = std::move(content);
        return value;
    }

    // The lowest height the stack may be popped to. If a mark was set at height 3, pop and top
    // need at least 4 values, so an opcode inside a group cannot reach values from before it.
    size_t floor() const { return marks_.empty() ? 0 : marks_.back(); }

    void push(PickleRef value)
    {
        charge(1, sizeof(PickleRef), "stack");
        stack_.push_back(std::move(value));
    }
    PickleRef pop()
    {
        if (stack_.size() <= floor())
            throw fail("takes a value from an empty stack");
        auto value = std::move(stack_.back());
        stack_.pop_back();
        return value;
    }
    PickleRef& top()
    {
        if (stack_.size() <= floor())
            throw fail("takes a value from an empty stack");
        return stack_.back();
    }
    std::vector<PickleRef> popMark()
    {
        if (marks_.empty())
            throw fail("closes a mark it never opened");
        // The floor kept the stack from shrinking below this height, so the range is valid. With a
        // mark at 2 and 5 values, three are returned in push order and 2 remain; a mark with
        // nothing above it gives an empty list.
        const size_t mark = marks_.back();
        marks_.pop_back();
        std::vector<PickleRef> items(stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end());
        stack_.resize(mark);
        return items;
    }
    PickleRef recall(uint64_t index)
    {
        const auto found = memo_.find(index);
        if (found == memo_.end())
            throw fail("recalls memo " + std::to_string(index) + ", which it never stored");
        return found->second;
    }

    // Puts `child` into `parent`: the child is frozen from then on.
    void place(PickleObject& parent, PickleObject& child)
    {
        // A frozen parent keeps the depths already passed upwards true and rules out cycles: once
        // A is in B, placing B in A fails because A is placed. A child may already be placed, so
        // one value can sit in several containers.
        if (parent.placed || &parent == &child)
            throw fail("changes a value already placed in another");
        charge(1, sizeof(PickleRef), "containers");
        child.placed = true;
        // The deepest child counts: a child of depth 3 lifts a parent of depth 1 to 4, and a later
        // child of depth 2 leaves it at 4. Checking at each placement bounds the tree while it
        // grows.
        if (child.depth + 1 > parent.depth)
            parent.depth = child.depth + 1;
        if (parent.depth > CheckpointPickle::kMaxDepth)
            throw fail("nests deeper than " + std::to_string(CheckpointPickle::kMaxDepth));
    }

    PickleRef tuple(std::vector<PickleRef> items)
    {
        auto value = make(Kind::tuple);
        for (auto& item : items)
            place(*value, *item);
        value->items = std::move(items);
        return value;
    }

    // Entries keep the order in which they were set. A key set twice stays as two entries, as
    // nothing here searches for an earlier one.
    void setItem(PickleRef& target, PickleRef key, PickleRef value)
    {
        if (target->kind != Kind::dict)
            throw fail("sets an item of something that is not a dict");
        place(*target, *key);
        place(*target, *value);
        target->entries.emplace_back(std::move(key), std::move(value));
    }

    void append(PickleRef& target, PickleRef value)
    {
        if (target->kind != Kind::list)
            throw fail("appends to something that is not a list");
        place(*target, *value);
        target->items.push_back(std::move(value));
    }

    // The class or function a REDUCE or NEWOBJ calls.
    const std::string& callee(const PickleObject& callable) const
    {
        if (callable.kind != Kind::global)
            throw fail("calls something that is not a global");
        return callable.text;
    }

    // Stands in for Python's call: each permitted name has its own branch that checks the
    // arguments and makes a plain value. A listed global without a branch, such as a storage
    // class, fails at the end.
    PickleRef reduce(const PickleObject& callable, const PickleObject& arguments)
    {
        const auto& name = callee(callable);
        if (arguments.kind != Kind::tuple)
            throw fail("calls " + name + " without an argument tuple");
        const auto& items = arguments.items;
        if (name == kOrderedDict) {
            if (!items.empty())
                throw fail("builds an OrderedDict from arguments");
            // The dict starts empty; its items arrive through later opcodes.
            return make(Kind::dict);
        }
        if (name == kRebuildTensor)
            return rebuildTensor(items);
        if (isEnumClass(name)) {
            // Python up to 3.10: the member from its value.
            if (items.size() != 1 || items[0]->kind != Kind::integer)
                throw fail("builds " + name + " from something other than one integer");
            auto value = make(Kind::record);
            value->text = name;
            value->entries.emplace_back(text("value"), items[0]);
            return value;
        }
        if (name == kGetattr) {
            // Python 3.11 on: getattr(enum class, member name), and nothing else.
            if (items.size() != 2 || items[0]->kind != Kind::global || !isEnumClass(items[0]->text) || items[1]->kind != Kind::text)
                throw fail("calls getattr on something other than a member of a known enum");
            auto value = make(Kind::record);
            value->text = items[0]->text;
            value->entries.emplace_back(text("name"), items[1]);
            return value;
        }
        throw fail("calls " + name + ", which it may only name");
    }

    // A version becomes plain text, so it reads like any other string. Specifications becomes an
    // empty record, whose fields come with the BUILD that follows.
    PickleRef newObject(const PickleObject& type, const PickleObject& arguments)
    {
        const auto& name = callee(type);
        if (arguments.kind != Kind::tuple)
            throw fail("makes " + name + " without an argument tuple");
        if (name == kTorchVersion) {
            if (arguments.items.size() != 1 || arguments.items[0]->kind != Kind::text)
                throw fail("makes a version from something other than one string");
            return text(arguments.items[0]->text);
        }
        if (name == kSpecifications) {
            if (!arguments.items.empty())
                throw fail("makes " + name + " from arguments");
            auto value = make(Kind::record);
            value->text = name;
            return value;
        }
        throw fail("makes an object of " + name);
    }

    // BUILD: an ordered dict's attributes (the state dict's metadata) are
    // dropped; a record takes its fields.
    void build(PickleRef& target, const PickleObject& state)
    {
        if (target->kind == Kind::dict) {
            if (state.kind != Kind::dict && state.kind != Kind::none)
                throw fail("sets the attributes of a dict from something other than a dict");
            return;
        }
        // An enum member is complete once reduce has made it, so it accepts no state.
        if (target->kind != Kind::record || isEnumClass(target->text))
            throw fail("sets the state of something that takes none");
        std::vector<const PickleObject*> parts;
        if (state.kind == Kind::dict) {
            // Python pickles an object with slots as a pair, its attribute dict and its slot dict,
            // where None stands for a missing one. Both dicts' fields go into the one record.
            parts.push_back(&state);
        } else if (state.kind == Kind::tuple && state.items.size() == 2) {
            for (const auto& part : state.items) {
                if (part->kind == Kind::dict)
                    parts.push_back(part.get());
                else if (part->kind != Kind::none)
                    throw fail("sets the state of " + target->text + " from something other than dicts");
            }
        }
        // A state of None adds no fields, while a pair of two Nones is refused.
        if (parts.empty() && state.kind != Kind::none)
            throw fail("sets the state of " + target->text + " from something other than a dict");
        for (const auto* part : parts)
            for (const auto& [key, value] : part->entries) {
                // The key and value already sit in the state dict; placing them again charges the
                // second reference and carries their depth into the record.
                place(*target, *key);
                place(*target, *value);
                target->entries.emplace_back(key, value);
            }
    }

    PickleRef storage(const PickleObject& identifier)
    {
        // ('storage', class, key, location, element count); the location
        // (the device it was saved from) does not matter here.
        const auto& items = identifier.items;
        if (identifier.kind != Kind::tuple || items.size() != 5 || items[0]->kind != Kind::text || items[0]->text != "storage"
            || items[1]->kind != Kind::global || items[2]->kind != Kind::text || items[4]->kind != Kind::integer)
            throw fail("names a persistent object that is not a storage");
        auto value = make(Kind::storage);
        uint64_t elementSize = 0;
        if (items[1]->text == kFloatStorage) {
            value->dataType = PickleObject::DataType::float32;
            elementSize = 4;
        } else if (items[1]->text == kLongStorage) {
            value->dataType = PickleObject::DataType::int64;
            elementSize = 8;
        } else {
            throw fail("names a storage of " + items[1]->text);
        }
        value->text = items[2]->text;
        value->integer = items[4]->integer;
        const auto bytes = storageBytes_(value->text);
        if (!bytes)
            throw fail("names storage " + value->text + ", which the archive lacks");
        // Dividing the bytes avoids a product that could overflow. Ten bytes of float32 hold 10 /
        // 4 = 2 whole elements, so a count of 2 passes and 3 fails. rebuildTensor relies on the
        // count being non-negative and within the storage.
        if (value->integer < 0 || static_cast<uint64_t>(value->integer) > *bytes / elementSize)
            throw fail("declares " + std::to_string(value->integer) + " elements in storage " + value->text + " of "
                + std::to_string(*bytes) + " bytes");
        return value;
    }

    PickleRef rebuildTensor(const std::vector<PickleRef>& items)
    {
        // (storage, offset, size, stride, requires_grad, hooks[, metadata])
        if (items.size() < 6 || items.size() > 7 || items[0]->kind != Kind::storage || items[1]->kind != Kind::integer
            || items[2]->kind != Kind::tuple || items[3]->kind != Kind::tuple || items[2]->items.size() != items[3]->items.size())
            throw fail("rebuilds a tensor from arguments it cannot have");
        const auto& storage = items[0];
        auto value = make(Kind::tensor);
        value->storage = storage;
        value->dataType = storage->dataType;
        value->offset = items[1]->integer;
        // Checked before the loop, so shape and strides hold at most 16 entries each.
        if (items[2]->items.size() > static_cast<size_t>(kMaxTensorDimensions))
            throw fail("rebuilds a tensor of " + std::to_string(items[2]->items.size()) + " dimensions");
        // The last element the view reaches, checked against the storage; the
        // element count, checked for overflow; whether the view repeats
        // elements (a stride of 0, or more elements than its storage holds).
        bool empty = false;
        // Starts at 1 because a tensor without dimensions is a scalar with one element.
        int64_t count = 1;
        uint64_t last = 0;
        bool overflow = value->offset < 0;
        for (size_t d = 0; d < items[2]->items.size(); ++d) {
            const auto& size = items[2]->items[d];
            const auto& stride = items[3]->items[d];
            if (size->kind != Kind::integer || stride->kind != Kind::integer || size->integer < 0 || stride->integer < 0)
                throw fail("rebuilds a tensor of a size or stride that is not a count");
            value->shape.push_back(size->integer);
            value->strides.push_back(stride->integer);
            if (__builtin_mul_overflow(count, size->integer, &count))
                throw fail("rebuilds a tensor whose element count overflows");
            // A stride of 0 over 4 elements reads the same one four times; over a single element
            // it repeats nothing.
            if (stride->integer == 0 && size->integer > 1)
                value->repeats = true;
            // A size of 0 means that the view holds no element. It is skipped here because size -
            // 1 would wrap to a huge reach.
            if (size->integer == 0) {
                empty = true;
                continue;
            }
            uint64_t reach = 0;
            if (__builtin_mul_overflow(static_cast<uint64_t>(size->integer - 1), static_cast<uint64_t>(stride->integer), &reach)
                || __builtin_add_overflow(last, reach, &last))
                overflow = true;
        }
        // Shape (2, 3) with strides (3, 1) has last = 1 * 3 + 2 * 1 = 5; from offset 4 it reaches
        // element 9, so a storage of 10 passes and one of 9 fails. The sum is tested for wrapping
        // before it is formed. An empty view reads nothing, so its offset and reach are not
        // checked.
        if (!empty && (overflow || last > std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(value->offset)
                          || last + static_cast<uint64_t>(value->offset) >= static_cast<uint64_t>(storage->integer)))
            throw fail("rebuilds a tensor reaching past its storage " + storage->text);
        // Shape (3, 3) with strides (1, 1) reaches only element 4 and fits a storage of 5, yet
        // counts 9 elements, so some must repeat.
        if (count > storage->integer)
            value->repeats = true;
        return value;
    }

    std::string_view pickle_;
    const CheckpointPickle::StorageBytes& storageBytes_;
    ReadBudget& budget_;
    const std::string where_;
    size_t at_ = 0;
    size_t opcodeAt_ = 0;
    std::vector<PickleRef> stack_;
    std::vector<size_t> marks_;
    std::unordered_map<uint64_t, PickleRef> memo_;
};

} // namespace

// The machine, its stack and its memo end with this call; the returned reference keeps the tree
// alive. Texts are copied out of the pickle, so the result does not point into its bytes.
PickleRef CheckpointPickle::run(std::string_view pickle, const StorageBytes& storageBytes, ReadBudget& budget)
{
    return Machine(pickle, storageBytes, budget).run();
}

} // namespace platform
