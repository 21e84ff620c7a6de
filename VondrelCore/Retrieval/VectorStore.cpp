/*
 * Keeps embeddings in memory, ranks them by cosine similarity to a query, and streams them to and
 * from a JSON file. Reading runs from a block-wise byte source through an event-driven parser into
 * the same append step that an upsert uses, so loaded and inserted entries get the same layout.
 * Public operations take the lock, and all but the clearing and the explicit load first bring in a
 * file still pending. The row list holds ids and norms, while the numbers sit in a shared matrix
 * or, for odd lengths, in the row itself.
 */
#include "VondrelCore/Retrieval/VectorStore.h"

#include "Platform/DSP/Blas.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/ReplacementFile.h"
#include "Platform/Values/JsonError.h"
#include "Platform/Values/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <functional>
#include <limits>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

// Summed in double so that small elements still count: 1e-25 squared is about 1e-50, which a float
// would round to zero, making the vector look all zero to search().
double sumOfSquares(std::span<const float> values)
{
    double sum = 0;
    for (const float v : values)
        sum += double(v) * double(v);
    return sum;
}

// Elements beyond the shorter length add nothing, as if the shorter vector were padded with zeros.
// The norms in search() still cover full lengths: query (1, 0) against (1, 0, 1) gives 1 / (1 *
// 1.414), about 0.707.
float prefixDot(std::span<const float> a, std::span<const float> b)
{
    const size_t n = std::min(a.size(), b.size());
    float sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

void appendFloat(std::string& out, float value)
{
    // JSON has no notation for infinity or NaN, so writing one would produce a file that read()
    // could not parse.
    if (!std::isfinite(value))
        throw platform::JsonError("A vector holds a number that is not finite.");
    // "-0" would read back as the integer 0.
    if (value == 0 && std::signbit(value)) {
        out += "-0.0";
        return;
    }
    // Ample for any finite float, whose shortest form is about as long as -1.1754944e-38 at most,
    // so the result's error code needs no check. Whole values may come out without a point, 1.0 as
    // "1", which is why EntryReader also takes integers as elements.
    char buffer[32];
    // Shortest text that reads back to the same float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The bytes of a file for the parser, read a block at a time: the parser
// reads through a plain iterator far faster than through a stream.
class FileBytes {
public:
    explicit FileBytes(const fs::path& file)
        : file_(std::fopen(file.c_str(), "rb"))
    {
        if (!file_)
            throw platform::FileError(file, "Cannot open the file");
        buffer_.resize(1 << 20);
        // The first block is read here so that current() and atEnd() are valid before any
        // advance().
        fill();
    }
    ~FileBytes() { std::fclose(file_); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // advance() refills as soon as a block is used up, so the two are equal only when fread() has
    // delivered nothing more. current() must not be called then.
    bool atEnd() const { return position_ == size_; }
    char current() const { return buffer_[position_]; }
    void advance()
    {
        if (++position_ == size_)
            fill();
    }

    // A single-pass iterator: copies share one FileBytes, so advancing one moves them all. The
    // FileBytes must outlive them.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        Iterator() = default;
        explicit Iterator(FileBytes* bytes)
            : bytes_(bytes)
        {
        }
        const char& operator*() const
        {
            // The reference handed out points to this copy, so a refill of the block does not
            // change what it refers to.
            value_ = bytes_->current();
            return value_;
        }
        Iterator& operator++()
        {
            bytes_->advance();
            return *this;
        }
        // Only comparisons with the end are meaningful.
        bool operator==(const Iterator& other) const { return atEnd() == other.atEnd(); }

    private:
        // A default-constructed iterator has no source and serves as the end.
        bool atEnd() const { return !bytes_ || bytes_->atEnd(); }
        FileBytes* bytes_ = nullptr;
        mutable char value_ = 0;
    };

private:
    void fill()
    {
        position_ = 0;
        size_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        // A short or empty read is also how the end of the file shows; ferror() tells a failed
        // read from it.
        if (size_ == 0 && std::ferror(file_))
            throw std::runtime_error("Reading the file failed.");
    }

    std::FILE* file_;
    std::vector<char> buffer_;
    size_t position_ = 0;
    size_t size_ = 0;
};

// Reads the array of entries as the parser meets it, keeping no tree: the
// entries and their vectors go straight into the store's layout.
class EntryReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit EntryReader(std::function<void(VectorEntry&&)> sink)
        : sink_(std::move(sink))
    {
    }

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("a boolean"); }
    // Integer to float rounds to nearest, as reading the digits would.
    bool number_integer(number_integer_t value) override { return element(float(value), "a number"); }
    bool number_unsigned(number_unsigned_t value) override { return element(float(value), "a number"); }
    bool number_float(number_float_t, const string_t& text) override
    {
        // Outside a vector the number's value is not needed, so its text is not parsed.
        if (depth_ != 3 || !inVector())
            return scalar("a number");
        float value = 0;
        // Parsed from the text rather than from the parser's double, since rounding to double and
        // then to float can miss the nearest float. A number such as 1e39, too large for a float,
        // fails here.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
            return fail("A vector element that is not a 32-bit number: " + text + ".");
        return element(value, "a number");
    }
    bool string(string_t& value) override
    {
        if (depth_ == 2 && (key_ == Key::chunkID || key_ == Key::recordingID)) {
            const auto uuid = platform::Uuid::fromString(value);
            if (!uuid)
                return fail("An invalid UUID.");
            (key_ == Key::chunkID ? current_.chunkID : current_.recordingID) = *uuid;
            seen_ |= key_ == Key::chunkID ? 1 : 2;
            return true;
        }
        return scalar("a string");
    }
    bool binary(binary_t&) override { return scalar("binary data"); }
    // An object is an entry at depth 1 and an ignored value under an unknown key; anywhere else it
    // is an error. Resetting the fields at an entry's start stops values of the previous entry
    // from leaking into this one.
    bool start_object(std::size_t) override
    {
        if (depth_ == 1) {
            current_.chunkID = {};
            current_.recordingID = {};
            current_.vector.clear();
            seen_ = 0;
        } else if (depth_ == 0 || (depth_ == 2 && key_ != Key::other) || (depth_ == 3 && inVector())) {
            return fail("Expected an array of entries.");
        }
        ++depth_;
        return true;
    }
    bool end_object() override
    {
        // Back at depth 1 an entry has just closed. Objects closing deeper belong to ignored
        // values.
        if (--depth_ != 1)
            return true;
        // 7 is 1 + 2 + 4, one bit for each required key; an entry with only its two ids reaches 3
        // and is refused.
        if (seen_ != 7)
            return fail("An entry lacks \"chunkID\", \"recordingID\" or \"vector\".");
        sink_(std::move(current_));
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (depth_ == 1 || (depth_ == 3 && inVector()))
            return fail("Expected an array of entries.");
        if (depth_ == 2 && key_ == Key::vector) {
            // The bit is set when the array opens, so an empty vector still counts as present.
            // Clearing makes a repeated "vector" key replace the earlier one instead of extending
            // it.
            seen_ |= 4;
            current_.vector.clear();
        }
        else if (depth_ == 2 && key_ != Key::other)
            return fail("A value of the wrong type.");
        ++depth_;
        return true;
    }
    bool end_array() override
    {
        --depth_;
        return true;
    }
    bool key(string_t& value) override
    {
        // Keys nested in an ignored value leave key_ alone, so that everything below an unknown
        // key stays ignored, even an inner "vector".
        if (depth_ == 2)
            key_ = value == "chunkID" ? Key::chunkID
                : value == "recordingID" ? Key::recordingID
                : value == "vector"   ? Key::vector
                                      : Key::other;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override
    {
        // A message already set by fail() is more specific and is kept.
        if (message_.empty())
            message_ = "Not JSON at byte " + std::to_string(position) + ": " + error.what();
        return false;
    }

    const std::string& message() const { return message_; }

private:
    enum class Key { chunkID, recordingID, vector, other };

    bool inVector() const { return key_ == Key::vector; }
    // Decides on a plain value by position: refused outside an entry, under a required key or
    // inside a vector, and silently skipped elsewhere. This lets entries carry unknown keys.
    bool scalar(const char* what)
    {
        if (depth_ == 0)
            return fail("Expected an array of entries.");
        if (depth_ == 1)
            return fail("Expected an entry object.");
        if ((depth_ == 2 && key_ != Key::other) || (depth_ == 3 && inVector()))
            return fail(std::string("A value of the wrong type: ") + what + ".");
        return true;
    }
    bool element(float value, const char* what)
    {
        if (depth_ != 3 || !inVector())
            return scalar(what);
        current_.vector.push_back(value);
        return true;
    }
    // The false it returns travels through the callback to the parser, which then stops.
    bool fail(std::string message)
    {
        message_ = std::move(message);
        return false;
    }

    std::function<void(VectorEntry&&)> sink_;
    VectorEntry current_;
    // 0 outside everything, 1 in the array of entries, 2 in an entry, 3 in its vector or in an
    // ignored value, and more only within ignored values.
    int depth_ = 0;
    // The last key read at depth 2, which still applies while its value is being read.
    Key key_ = Key::other;
    // Bits for the keys met in the current entry: 1 chunkID, 2 recordingID, 4 vector.
    int seen_ = 0;
    std::string message_;
};

} // namespace

// ---- Layout --------------------------------------------------------------------------------

void VectorStore::Contents::append(std::span<const float> vector, const platform::Uuid& chunkID,
    const platform::Uuid& recordingID)
{
    Row row{chunkID, recordingID, sumOfSquares(vector), {}, -1};
    // The first non-empty vector fixes the common length. With lengths 384, 384 and 100 entered in
    // turn, the rows get matrixRow 0, 1 and -1.
    if (dimension == 0 && matrix.empty() && !vector.empty())
        dimension = vector.size();
    // The emptiness test comes first and also guards the division: once a non-empty vector has
    // arrived, dimension is not zero. The row limit keeps the row count within the int32_t that
    // search() passes to gemv.
    if (!vector.empty() && vector.size() == dimension
        && matrix.size() / dimension < size_t(std::numeric_limits<int32_t>::max())) {
        row.matrixRow = int64_t(matrix.size() / dimension);
        // The span must not point into this matrix, as insert() may move its storage.
        matrix.insert(matrix.end(), vector.begin(), vector.end());
    } else {
        row.other.assign(vector.begin(), vector.end());
    }
    rows.push_back(std::move(row));
}

void VectorStore::Contents::removeRecording(const platform::Uuid& recordingID)
{
    if (std::none_of(rows.begin(), rows.end(), [&](const Row& row) { return row.recordingID == recordingID; }))
        return;
    // Compacts rows and matrix in place in one pass, keeping store order. Removing A from A(0),
    // B(-1), A(1), C(2) moves B to position 0 and C to position 1, and copies C's numbers from
    // matrix row 2 to row 0.
    size_t kept = 0;
    int64_t keptMatrixRows = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        if (row.recordingID == recordingID)
            continue;
        if (row.matrixRow >= 0) {
            // Matrix rows are in store order, so the target is never beyond the source and no row
            // still to be kept is overwritten.
            if (row.matrixRow != keptMatrixRows)
                std::memmove(matrix.data() + keptMatrixRows * dimension, matrix.data() + row.matrixRow * dimension,
                    dimension * sizeof(float));
            row.matrixRow = keptMatrixRows++;
        }
        // Skips moving a row onto itself, which could empty its vector.
        if (kept != i)
            rows[kept] = std::move(row);
        ++kept;
    }
    rows.resize(kept);
    matrix.resize(size_t(keptMatrixRows) * dimension);
    // With no numbers left, the length is open again, so the next non-empty vector may set a
    // different one.
    if (matrix.empty() && std::none_of(rows.begin(), rows.end(), [](const Row& r) { return !r.other.empty(); }))
        dimension = 0;
}

// The span borrows from the row or the matrix and is valid only until the contents change; callers
// copy it before releasing the lock.
std::span<const float> VectorStore::Contents::vector(const Row& row) const
{
    if (row.matrixRow < 0)
        return row.other;
    return {matrix.data() + size_t(row.matrixRow) * dimension, dimension};
}

// ---- Operations ------------------------------------------------------------------------------

VectorStore::VectorStore() = default;

VectorStore::VectorStore(fs::path file)
    : pendingFile_(std::move(file))
{
}

// Call with mutex_ held. read() finishes before the assignment, so a file that fails partway
// leaves contents_ untouched.
void VectorStore::loadIfNeeded()
{
    pendingFile_.take([this](const fs::path& file) { contents_ = read(file); });
}

void VectorStore::upsert(std::span<const VectorEntry> entries, const platform::Uuid& recordingID)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    contents_.removeRecording(recordingID);
    // Each entry is stored under its own recordingID, while the removal above goes by the
    // argument; the two need to match for a later upsert or remove to find these entries.
    for (const VectorEntry& entry : entries)
        contents_.append(entry.vector, entry.chunkID, entry.recordingID);
}

void VectorStore::remove(const platform::Uuid& recordingID)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    contents_.removeRecording(recordingID);
}

void VectorStore::removeAll()
{
    std::lock_guard lock(mutex_);
    // Dropped rather than loaded: the file's entries are unwanted, and a file left pending would
    // bring them back at the next operation.
    pendingFile_.drop();
    contents_ = {};
}

size_t VectorStore::count()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    // Includes entries with empty or all-zero vectors, which search() never returns.
    return contents_.rows.size();
}

std::vector<VectorEntry> VectorStore::entries()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    std::vector<VectorEntry> result;
    result.reserve(contents_.rows.size());
    for (const Row& row : contents_.rows) {
        const auto vector = contents_.vector(row);
        result.push_back({row.chunkID, row.recordingID, {vector.begin(), vector.end()}});
    }
    return result;
}

std::vector<VectorSearchHit> VectorStore::search(std::span<const float> query, int64_t topK)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto& rows = contents_.rows;
    if (rows.empty() || query.empty() || topK <= 0)
        return {};
    const double q2 = sumOfSquares(query);
    // Written as a negation so that a NaN norm is turned away as well as zero.
    if (!(q2 > 0))
        return {};
    const float qn = float(std::sqrt(q2));

    std::vector<float> products;
    const size_t matrixRows = contents_.dimension ? contents_.matrix.size() / contents_.dimension : 0;
    // The product needs a query of exactly the matrix's width; with another length each row goes
    // through prefixDot().
    const bool useMatrix = matrixRows > 0 && query.size() == contents_.dimension;
    if (useMatrix) {
        products.resize(matrixRows);
        // One call yields the dot product of the query with each matrix row, so products is
        // indexed by matrixRow, not by position in rows.
        platform::blas::gemv(platform::blas::Transpose::no, int32_t(matrixRows), int32_t(contents_.dimension), 1.0f,
            contents_.matrix.data(), int32_t(contents_.dimension), query.data(), 0.0f, products.data());
    }

    struct Scored {
        float score;
        size_t position;
    };
    std::vector<Scored> scored;
    scored.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // A row without a positive norm has no direction to compare, and dividing by zero would
        // spoil the ordering.
        if (!(row.norm2 > 0))
            continue;
        const float dot = useMatrix && row.matrixRow >= 0 ? products[size_t(row.matrixRow)]
                                                          : prefixDot(query, contents_.vector(row));
        // Cosine similarity: query (3, 4) and row (4, 3) give 24 / (5 * 5) = 0.96.
        scored.push_back({dot / (qn * float(std::sqrt(row.norm2))), i});
    }
    const auto better = [](const Scored& a, const Scored& b) {
        // partial_sort is not stable, so the position has to settle equal scores explicitly.
        return a.score > b.score || (a.score == b.score && a.position < b.position);
    };
    // topK is known to be positive here, so the conversion cannot wrap. Asking for 10 with 4
    // scored rows gives 4.
    const size_t k = std::min(size_t(topK), scored.size());
    std::partial_sort(scored.begin(), scored.begin() + ptrdiff_t(k), scored.end(), better);

    std::vector<VectorSearchHit> hits;
    hits.reserve(k);
    for (size_t i = 0; i < k; ++i) {
        const Row& row = rows[scored[i].position];
        // Only the winners' vectors are copied, and the hits stay valid after the lock is
        // released.
        const auto vector = contents_.vector(row);
        hits.push_back({{row.chunkID, row.recordingID, {vector.begin(), vector.end()}}, scored[i].score});
    }
    return hits;
}

// ---- File ------------------------------------------------------------------------------------

void VectorStore::save(const fs::path& file)
{
    std::lock_guard lock(mutex_);
    // Needed before writing: saving over a file still pending would otherwise replace its entries
    // with a store that never read them.
    loadIfNeeded();
    platform::ReplacementFile replacement(file);
    std::string buffer;
    constexpr size_t kFlushSize = 1 << 20;
    buffer += '[';
    for (size_t i = 0; i < contents_.rows.size(); ++i) {
        const Row& row = contents_.rows[i];
        buffer += i ? ",{\"chunkID\":" : "{\"chunkID\":";
        platform::appendJsonString(buffer, row.chunkID.toString());
        buffer += ",\"recordingID\":";
        platform::appendJsonString(buffer, row.recordingID.toString());
        buffer += ",\"vector\":[";
        const auto vector = contents_.vector(row);
        for (size_t j = 0; j < vector.size(); ++j) {
            if (j)
                buffer += ',';
            appendFloat(buffer, vector[j]);
        }
        buffer += "]}";
        // Tested between entries, so memory use stays near the flush size plus one entry, however
        // large the store.
        if (buffer.size() >= kFlushSize) {
            replacement.write(buffer);
            buffer.clear();
        }
    }
    buffer += ']';
    replacement.write(buffer);
    // Reached only when each entry has been written; an element refused by appendFloat() leaves by
    // exception before this, and the old file stays.
    replacement.commit();
}

void VectorStore::load(const fs::path& file)
{
    // Read before taking the lock, so other operations go on during the parse and a failure
    // changes nothing.
    Contents contents = read(file);
    std::lock_guard lock(mutex_);
    // A file still pending would otherwise be loaded by the next operation, over the entries set
    // here.
    pendingFile_.drop();
    contents_ = std::move(contents);
}

VectorStore::Contents VectorStore::read(const fs::path& file)
{
    FileBytes bytes(file);
    Contents contents;
    EntryReader reader([&](VectorEntry&& entry) { contents.append(entry.vector, entry.chunkID, entry.recordingID); });
    // The last argument makes parsing strict: anything but white space after the closing bracket
    // is an error.
    if (!nlohmann::json::sax_parse(FileBytes::Iterator(&bytes), FileBytes::Iterator(), &reader,
            nlohmann::json::input_format_t::json, true))
        throw platform::JsonError(file.filename().string() + ": " + reader.message());
    return contents;
}

} // namespace vondrel
