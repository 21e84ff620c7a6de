/*
 * Maps a weights file, parses its JSON header and turns each entry into a Tensor whose byte range
 * has been checked against the file. Control runs through open(), which hands the mapping and the
 * finished table to the private constructor. floats() can therefore index the mapping from a table
 * entry without checking the range again. It widens half and bfloat16 elements to float32, then
 * gives the pages it copied back to the mapping.
 */
#include "Platform/ML/Checkpoint/SafetensorsFile.h"

#include "Platform/ML/ReadBudget.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/MappedFile.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Values/Json.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// The width of the length field at the start of the file; the header text begins right after it.
constexpr size_t kHeaderLengthBytes = 8;
// Far above any real header; keeps a hostile length from a huge parse.
constexpr uint64_t kMaxHeaderBytes = 100u << 20;

// Integer tensors are taken too: checkpoints keep buffers such as a BERT's
// int64 position ids beside the weights, and a file is refused only when a
// tensor that is read is not floats.
std::optional<SafetensorsFile::DataType> dataTypeNamed(const std::string& name)
{
    using Type = SafetensorsFile::DataType;
    // Built once, on the first call. A name outside the table gives nullopt, which open() turns
    // into an error naming the tensor.
    static const std::map<std::string, Type, std::less<>> types{{"F32", Type::float32}, {"F16", Type::float16},
        {"BF16", Type::bfloat16}, {"F64", Type::float64}, {"I64", Type::int64}, {"I32", Type::int32}, {"I8", Type::int8},
        {"U8", Type::uint8}};
    const auto found = types.find(name);
    return found == types.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

int64_t SafetensorsFile::Tensor::elementCount() const
{
    // Starting from 1 makes an empty shape, a scalar, count as one element; {2, 3} gives 6, and a
    // dimension of 0 gives 0.
    int64_t count = 1;
    for (int64_t dimension : shape)
        count *= dimension;
    return count;
}

// Private, so a SafetensorsFile comes from open() and its table has passed the checks there.
SafetensorsFile::SafetensorsFile(std::shared_ptr<const MappedFile> mapping, std::map<std::string, Tensor> tensors,
    std::filesystem::path path)
    : mapping_(std::move(mapping))
    , tensors_(std::move(tensors))
    , path_(std::move(path))
{
}

SafetensorsFile SafetensorsFile::open(const std::filesystem::path& file)
{
    // Puts the space between the file's name and the cause, so causes are written without one.
    auto fail = [&](const std::string& cause) { return ModelError::invalidFile(file.string(), " " + cause); };

    std::string failure;
    const auto mapping = MappedFile::open(file, failure);
    if (!mapping)
        throw fail(failure);
    const unsigned char* bytes = mapping->bytes();
    const size_t fileSize = mapping->size();

    // Must come before the length is read, and keeps the subtraction from fileSize below from
    // wrapping around.
    if (fileSize < kHeaderLengthBytes)
        throw fail("is too short for a header");
    uint64_t headerLength = 0;
    // Assembled byte by byte, lowest first, so neither alignment nor the host's byte order
    // matters: 0x10, 0x01 and six zeros give 0x110, which is 272.
    for (size_t i = 0; i < kHeaderLengthBytes; ++i)
        headerLength |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    // Compares with what is left after the length field instead of adding 8 to headerLength, a sum
    // that a huge length could overflow.
    if (headerLength > kMaxHeaderBytes || headerLength > fileSize - kHeaderLengthBytes)
        throw fail("has a header reaching beyond the file");
    const size_t dataStart = kHeaderLengthBytes + headerLength;
    const size_t dataSize = fileSize - dataStart;
    // Charged before parsing, at a rate per header byte, because the parsed tree takes more memory
    // than its text.
    ReadBudget(file, fileSize).charge(headerLength, ReadBudget::kJsonBytesPerByte, "its header");

    Json header;
    try {
        header = parseJson(std::string_view(reinterpret_cast<const char*>(bytes) + kHeaderLengthBytes, headerLength));
    } catch (const std::exception& error) {
        // The parser's error knows nothing of the file, so it is rethrown in the form that names
        // it.
        throw fail(std::string("has an unreadable header: ") + error.what());
    }
    if (!header.is_object())
        throw fail("has a header that is not a JSON object");

    std::map<std::string, Tensor> tensors;
    for (const auto& [name, entry] : header.items()) {
        // Holds free-form notes rather than a tensor, so it has no dtype, shape or offsets to
        // check.
        if (name == "__metadata__")
            continue;
        auto bad = [&](const std::string& cause) { return fail("has a bad tensor " + name + ": " + cause); };
        if (!entry.is_object() || !entry.contains("dtype") || !entry.contains("shape") || !entry.contains("data_offsets"))
            throw bad("dtype, shape or data_offsets missing");
        const auto& dtype = entry["dtype"];
        const auto type = dtype.is_string() ? dataTypeNamed(dtype.get<std::string>()) : std::nullopt;
        if (!type)
            throw bad("unsupported type " + dtype.dump());
        const auto& shapeJson = entry["shape"];
        const auto& offsets = entry["data_offsets"];
        if (!shapeJson.is_array() || !offsets.is_array() || offsets.size() != 2)
            throw bad("malformed shape or data_offsets");
        Tensor tensor{*type, {}, 0, 0};
        uint64_t count = 1;
        bool overflow = false;
        for (const auto& dimension : shapeJson) {
            // Refuses negative, fractional and non-numeric dimensions, so the conversion to
            // uint64_t below cannot change the value.
            if (!dimension.is_number_unsigned())
                throw bad("a dimension that is not a count");
            const uint64_t size = dimension.get<uint64_t>();
            // Shapes are kept as int64_t, so a larger dimension counts as overflow even where the
            // uint64_t product would fit. The division tests the product before it is formed, and
            // size 0 is kept out of the divisor.
            if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                overflow = true;
            else if (size != 0 && count > std::numeric_limits<uint64_t>::max() / size)
                overflow = true;
            else
                count *= size;
            tensor.shape.push_back(static_cast<int64_t>(std::min<uint64_t>(size, std::numeric_limits<int64_t>::max())));
        }
        const uint64_t elementBytes = tensorElementSize(*type);
        // Guards the multiplication by elementBytes further down, which would otherwise wrap and
        // could match a small byte range.
        if (overflow || count > std::numeric_limits<uint64_t>::max() / elementBytes)
            throw bad("a shape whose size overflows");
        if (!offsets[0].is_number_unsigned() || !offsets[1].is_number_unsigned())
            throw bad("offsets that are not byte counts");
        const uint64_t begin = offsets[0].get<uint64_t>();
        const uint64_t end = offsets[1].get<uint64_t>();
        // Offsets count from the end of the header. With begin not above end and end within the
        // data, the subtraction below cannot wrap.
        if (begin > end || end > dataSize)
            throw bad("a byte range beyond the file");
        if (end - begin != count * elementBytes)
            throw bad("a shape that does not match its byte count");
        // Made relative to the file's start here, so readers need not know the header's length.
        // With a 100-byte header the data starts at 108, and an F32 tensor of shape [2, 3] at
        // offsets [0, 24] gets offset 108 and byteCount 24.
        tensor.offset = dataStart + begin;
        tensor.byteCount = end - begin;
        tensors.emplace(name, std::move(tensor));
    }
    // Two names over one stretch of bytes would make writing one weight
    // change another; a file like that was not written by a sound writer.
    std::vector<std::pair<const std::string*, const Tensor*>> byOffset;
    // Empty tensors occupy no bytes and may share an offset with another, so they are left out.
    // The pointers stay valid because the map is not changed until the check is over.
    for (const auto& [name, tensor] : tensors)
        if (tensor.byteCount > 0)
            byOffset.emplace_back(&name, &tensor);
    // Stable, so tensors at one offset stay in name order and the error names them in the same
    // order each time.
    std::stable_sort(byOffset.begin(), byOffset.end(),
        [](const auto& a, const auto& b) { return a.second->offset < b.second->offset; });
    // Once sorted, comparing neighbours is enough: if none has overlapped so far, the latest
    // tensor also reaches furthest. Ranges 0 to 16 and 16 to 32 pass, while 0 to 16 and 12 to 20
    // are refused.
    for (size_t i = 1, reaching = 0; i < byOffset.size(); ++i) {
        const Tensor& furthest = *byOffset[reaching].second;
        if (byOffset[i].second->offset < furthest.offset + furthest.byteCount)
            throw fail("has tensors " + *byOffset[reaching].first + " and " + *byOffset[i].first + " over the same bytes");
        reaching = i;
    }
    return SafetensorsFile(mapping, std::move(tensors), file);
}

std::vector<float> SafetensorsFile::floats(const std::string& name) const
{
    const Tensor& entry = tensor(name);
    const unsigned char* data = mapping_->bytes() + entry.offset;
    // Exact, since open() accepted the entry only when its byte count equalled the element count
    // times this size.
    const size_t count = entry.byteCount / tensorElementSize(entry.dataType);
    ReadBudget budget(path_, mapping_->size());
    // Half floats go through a second buffer of 2 bytes per element, so 1000 of them are charged
    // 6000 bytes, not 4000.
    budget.charge(count, sizeof(float) + (entry.dataType == DataType::float16 ? sizeof(uint16_t) : 0), "the tensor " + name);
    std::vector<float> values(count);
    switch (entry.dataType) {
    case DataType::float32:
        std::memcpy(values.data(), data, entry.byteCount);
        break;
    case DataType::float16: {
        std::vector<uint16_t> halves(count);
        std::memcpy(halves.data(), data, entry.byteCount);
        convertHalfToFloat(halves.data(), values.data(), count);
        break;
    }
    case DataType::float64:
    case DataType::int64:
    case DataType::int32:
    case DataType::int8:
    case DataType::uint8:
        throw invalid(": the tensor " + name + " holds " + std::string(tensorDataTypeName(entry.dataType)) + " elements, not floats");
    case DataType::bfloat16:
        // A bfloat16 is the upper half of a float32, so shifting it into place is the whole
        // conversion: 0x3F80 becomes 0x3F800000, which is 1.0.
        for (size_t i = 0; i < count; ++i) {
            uint16_t high;
            std::memcpy(&high, data + 2 * i, 2);
            const uint32_t bits = static_cast<uint32_t>(high) << 16;
            std::memcpy(&values[i], &bits, 4);
        }
        break;
    }
    // Must follow the copy, since the switch above still reads from these pages.
    releasePages(entry);
    return values;
}

// A weights file is read once, tensor by tensor: dropping each tensor's pages
// once it is copied keeps a load from holding the whole file beside the
// copies.
void SafetensorsFile::releasePages(const Tensor& entry) const { mapping_->releasePages(entry.offset, entry.byteCount); }

} // namespace platform
