/*
 * Decodes numpy's .npy format. parse() takes the header's length from the format version, lets
 * HeaderParser fill in the type, order and shape, and copies the elements only if the bytes left
 * match that shape exactly; read() does the same for a file on disk. doubles() converts the kept
 * bytes on request and puts column-major arrays into row-major order, relying on parse() for the
 * type and byte count.
 */
#include "Platform/ML/Checkpoint/NumpyArray.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/ModelError.h"

#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace platform {

namespace {

constexpr size_t kMaxNumpyHeaderBytes = 64u << 10;
constexpr uintmax_t kMaxArrayBytes = NumpyArray::kMaxBytes;
constexpr size_t kMaxNumpyDimensions = 32;

// Only little-endian and single-byte types are listed, since doubles() copies element bytes
// without swapping them. A big-endian ">f4" gives nothing, and parse() refuses the array.
std::optional<TensorDataType> numpyDataType(const std::string& descr)
{
    using Type = TensorDataType;
    for (const auto& [name, type] : std::initializer_list<std::pair<const char*, Type>>{{"<f4", Type::float32},
             {"<f8", Type::float64}, {"<i4", Type::int32}, {"<i8", Type::int64}, {"|u1", Type::uint8}, {"<u1", Type::uint8},
             {"|i1", Type::int8}})
        if (descr == name)
            return type;
    return std::nullopt;
}

// Numpy's header: a Python dict literal of str keys and str, bool or
// tuple-of-int values.
class HeaderParser {
public:
    // Keeps a view of the text and a reference to `fail`, so both must outlive the parser. The
    // caller therefore holds `fail` as a named std::function; a lambda passed directly would be
    // converted to a temporary.
    HeaderParser(std::string_view text, const std::function<ModelError(const std::string&)>& fail)
        : text_(text)
        , fail_(fail)
    {
    }

    // Takes the keys in any order, and a repeated key overwrites the earlier value. In "{'descr':
    // '<f4', 'fortran_order': False, 'shape': (2, 3), }" the comma after the last value is
    // skipped, then the brace ends the loop. Text after the brace, such as numpy's padding, is not
    // looked at.
    void parse(NumpyArray& array)
    {
        bool descr = false, order = false, shape = false;
        expect('{');
        while (true) {
            skipBlanks();
            if (peek() == '}')
                break;
            const auto key = quoted();
            expect(':');
            skipBlanks();
            if (key == "descr") {
                array.descr = quoted();
                descr = true;
            } else if (key == "fortran_order") {
                array.fortranOrder = boolean();
                order = true;
            } else if (key == "shape") {
                array.shape = tuple();
                shape = true;
            } else {
                throw fail_("has a header key " + key + " numpy does not write");
            }
            skipBlanks();
            if (peek() == ',')
                ++at_;
        }
        if (!descr || !order || !shape)
            throw fail_("has a header without descr, fortran_order or shape");
    }

private:
    // Throws at the end of the text, so a cut-off header stops the loops that wait for a closing
    // brace or parenthesis.
    char peek()
    {
        if (at_ >= text_.size())
            throw fail_("has a header that ends early");
        return text_[at_];
    }
    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t'))
            ++at_;
    }
    void expect(char wanted)
    {
        skipBlanks();
        if (peek() != wanted)
            throw fail_(std::string("has a header without the expected '") + wanted + "'");
        ++at_;
    }
    std::string quoted()
    {
        skipBlanks();
        const char quote = peek();
        if (quote != '\'' && quote != '"')
            throw fail_("has a header with an unquoted key or type");
        // The string ends at the next quote of the same kind; backslash escapes are not
        // interpreted.
        const auto end = text_.find(quote, at_ + 1);
        if (end == std::string_view::npos)
            throw fail_("has a header with an unclosed string");
        std::string value(text_.substr(at_ + 1, end - at_ - 1));
        at_ = end + 1;
        return value;
    }
    bool boolean()
    {
        // Blanks must already be skipped, as parse() does. substr() shortens near the end of the
        // text, so a cut-off word simply does not match.
        for (const auto& [word, value] : {std::pair{"True", true}, std::pair{"False", false}})
            if (text_.substr(at_, std::strlen(word)) == word) {
                at_ += std::strlen(word);
                return value;
            }
        throw fail_("has a header whose fortran_order is not True or False");
    }
    // "(2, 3)" gives {2, 3}, "(5,)" gives {5}, and "()" gives an empty shape, which stands for a
    // single element.
    std::vector<int64_t> tuple()
    {
        std::vector<int64_t> values;
        expect('(');
        while (true) {
            skipBlanks();
            if (peek() == ')') {
                ++at_;
                return values;
            }
            int64_t value = 0;
            bool digits = false;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                const int digit = text_[at_++] - '0';
                // Tested before multiplying, as signed overflow is undefined. After
                // 922337203685477580 a digit 7 just reaches the int64_t maximum, while an 8 is
                // refused.
                if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
                    throw fail_("has a dimension too large to count");
                value = value * 10 + digit;
                digits = true;
            }
            // Python 2 wrote long integers with this suffix, as in "3L".
            if (text_.substr(at_, 1) == "L")
                ++at_;
            // A minus sign is no digit, so negative dimensions end here and the unsigned casts in
            // parse() see only counts of zero or more.
            if (!digits)
                throw fail_("has a shape that is not a tuple of counts");
            if (values.size() >= kMaxNumpyDimensions)
                throw fail_("has a shape of too many dimensions");
            values.push_back(value);
            skipBlanks();
            if (peek() == ',')
                ++at_;
        }
    }

    std::string_view text_;
    const std::function<ModelError(const std::string&)>& fail_;
    size_t at_ = 0;
};

} // namespace

NumpyArray NumpyArray::parse(std::string_view bytes, const std::string& where)
{
    const std::function<ModelError(const std::string&)> fail = [&](const std::string& cause) {
        return ModelError::invalidFile(where, " " + cause);
    };
    // Ten bytes cover the six of the magic, two of version and the two-byte length, so the reads
    // up to bytes[9] stay inside.
    if (bytes.size() < 10 || bytes.substr(0, 6) != "\x93NUMPY")
        throw fail("is not a numpy array");
    const auto major = static_cast<unsigned char>(bytes[6]);
    size_t headerLength = 0;
    size_t headerStart = 0;
    if (major == 1) {
        // The length is little-endian: bytes 0x76 0x00 give 118, so the data starts at 128. Going
        // through unsigned char keeps bytes above 127 from turning negative where char is signed.
        headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<size_t>(static_cast<unsigned char>(bytes[9])) << 8;
        headerStart = 10;
    } else if (major == 2 || major == 3) {
        if (bytes.size() < 12)
            throw fail("is too short for its header");
        for (int i = 0; i < 4; ++i)
            headerLength |= static_cast<size_t>(static_cast<unsigned char>(bytes[8 + i])) << (8 * i);
        headerStart = 12;
    } else {
        throw fail("is of numpy format version " + std::to_string(major));
    }
    // The subtraction cannot wrap, because the size was checked against headerStart in either
    // branch.
    if (headerLength > kMaxNumpyHeaderBytes || headerLength > bytes.size() - headerStart)
        throw fail("has a header reaching past its end");
    NumpyArray array;
    HeaderParser(bytes.substr(headerStart, headerLength), fail).parse(array);
    const auto type = numpyDataType(array.descr);
    if (!type)
        throw fail("holds elements of type " + array.descr + ", which are not read");
    array.dataType = *type;
    const size_t size = tensorElementSize(*type);
    uint64_t count = 1;
    for (const int64_t dimension : array.shape) {
        // Dividing instead of multiplying keeps the test itself from overflowing, and covers the
        // byte size as well as the count. A zero dimension is let through first, as it would
        // divide by zero.
        if (dimension != 0 && count > std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(dimension) / size)
            throw fail("has a shape whose size overflows");
        count *= static_cast<uint64_t>(dimension);
    }
    const size_t dataStart = headerStart + headerLength;
    // Missing and surplus bytes are both refused: shape (2, 3) of "<f4" needs exactly 24, and a
    // shape with a zero dimension needs none.
    if (count * size != bytes.size() - dataStart)
        throw fail("holds " + std::to_string(bytes.size() - dataStart) + " data bytes for " + std::to_string(count)
            + " elements of " + array.descr);
    array.data_.assign(bytes.substr(dataStart));
    return array;
}

NumpyArray NumpyArray::read(const std::filesystem::path& file)
{
    std::string bytes;
    try {
        // The size is checked before the file is loaded, so an oversized one is never brought into
        // memory.
        if (const auto size = std::filesystem::file_size(file); size > kMaxArrayBytes)
            throw ModelError::invalidFile(file.string(), " holds " + std::to_string(size) + " bytes, more than an array here may");
        bytes = readFile(file);
    } catch (const ModelError&) {
        // Passed on unchanged, so the size limit's message is not reworded as a read failure
        // below.
        throw;
    } catch (const std::exception& error) {
        throw ModelError::invalidFile(file.string(), std::string(" cannot be read: ") + error.what());
    }
    return parse(bytes, file.string());
}

int64_t NumpyArray::elementCount() const
{
    // Starting at 1 makes an empty shape count as one element, in agreement with parse().
    int64_t count = 1;
    for (const int64_t dimension : shape)
        count *= dimension;
    return count;
}

std::vector<double> NumpyArray::doubles() const
{
    const auto count = static_cast<size_t>(elementCount());
    const size_t size = tensorElementSize(dataType);
    std::vector<double> stored(count);
    const char* data = data_.data();
    // memcpy is used because an element may not be aligned within the buffer. The second argument
    // only carries the type to read. An int64 beyond 2^53 may be rounded in the double.
    const auto read = [](const char* at, auto value) {
        std::memcpy(&value, at, sizeof value);
        return static_cast<double>(value);
    };
    for (size_t i = 0; i < count; ++i) {
        const char* at = data + i * size;
        switch (dataType) {
        case TensorDataType::float32: stored[i] = read(at, float{}); break;
        case TensorDataType::float64: stored[i] = read(at, double{}); break;
        case TensorDataType::int32: stored[i] = read(at, int32_t{}); break;
        case TensorDataType::int64: stored[i] = read(at, int64_t{}); break;
        case TensorDataType::int8: stored[i] = read(at, int8_t{}); break;
        case TensorDataType::uint8: stored[i] = read(at, uint8_t{}); break;
        // parse() makes no other.
        case TensorDataType::float16:
        case TensorDataType::bfloat16: stored[i] = 0.0; break;
        }
    }
    // With fewer than two dimensions both orders are the same.
    if (!fortranOrder || shape.size() < 2)
        return stored;
    // Column-major: the first index runs fastest.
    std::vector<double> values(count);
    const size_t rank = shape.size();
    std::vector<int64_t> index(rank, 0);
    // `index` steps through the elements in row-major order while `source` finds each one's
    // column-major place. For shape (2, 3) the strides are 1 and 2, so i = 1 at index (0, 1) reads
    // stored[2], and i = 3 at (1, 0) reads stored[1].
    for (size_t i = 0; i < count; ++i) {
        size_t source = 0;
        size_t stride = 1;
        for (size_t d = 0; d < rank; ++d) {
            source += static_cast<size_t>(index[d]) * stride;
            stride *= static_cast<size_t>(shape[d]);
        }
        values[i] = stored[source];
        // Counts up like an odometer from the last dimension: in shape (2, 3), (0, 2) wraps to (1,
        // 0).
        for (size_t d = rank; d-- > 0;) {
            if (++index[d] < shape[d])
                break;
            index[d] = 0;
        }
    }
    return values;
}

} // namespace platform
