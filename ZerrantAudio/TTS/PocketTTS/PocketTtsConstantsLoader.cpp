/*
 * Loads a language pack's constants and its stored voices from the constants_bin folder. load()
 * reads raw float files and the SentencePiece model into one bundle. loadVoice() cleans the name,
 * reads a safetensors file and passes it through parseSafetensorsHeader(), which checks every
 * tensor's span against the file, and parseVoiceCacheSnapshot(), which checks the layers and
 * copies them out. The copying relies on those earlier checks. Format failures become a LoadError
 * whose text names the file concerned.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstantsLoader.h"

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace zerrant::PocketTtsConstantsLoader {

namespace {

const AppLogger& loaderLogger()
{
    // Created on first use and then shared; C++ makes the initialisation of a local static
    // thread-safe.
    static const AppLogger logger("PocketTtsConstantsLoader");
    return logger;
}

std::string joinedList(const std::vector<int64_t>& values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

// Reads a raw little-endian float file; `accepts(n)` is its size test.
template <typename SizeTest>
std::vector<float> readFloatFile(const std::filesystem::path& path, const std::string& baseName, int64_t expected,
    SizeTest accepts)
{
    if (!std::filesystem::exists(path))
        throw LoadError::fileNotFound(baseName);
    const auto bytes = platform::readFileBytes(path);
    // Counts whole floats, and it is this count, not the byte size, that an invalidSize error
    // reports as actual.
    const int64_t n = int64_t(bytes.size() / 4);
    if (!accepts(int64_t(bytes.size()), n))
        throw LoadError::invalidSize(baseName, expected, n);
    std::vector<float> values(static_cast<size_t>(n));
    // A plain byte copy, so the host must be little-endian like the file.
    std::memcpy(values.data(), bytes.data(), size_t(n) * 4);
    return values;
}

// A JSON number as a whole 64-bit integer; none for a fraction or a value
// outside the range.
std::optional<int64_t> exactInteger(const platform::Json& number)
{
    // is_number_integer() also holds for unsigned numbers, which need the range test below before
    // they can become signed.
    if (number.is_number_integer() && !number.is_number_unsigned())
        return number.get<int64_t>();
    if (number.is_number_unsigned()) {
        const auto value = number.get<uint64_t>();
        if (value > uint64_t(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return int64_t(value);
    }
    const double value = number.get<double>();
    // The limits are -2^63, which fits and is therefore allowed, and 2^63, which is one too large
    // and therefore excluded. Converting a double outside them would be undefined. 3.0 gives 3,
    // while 3.5 gives none.
    if (!std::isfinite(value) || std::trunc(value) != value || value < -9.2233720368547758e18 || value >= 9.2233720368547758e18)
        return std::nullopt;
    return int64_t(value);
}

// A JSON number cut toward zero; none when it has no 64-bit integer part.
std::optional<int64_t> truncatedInteger(const platform::Json& number)
{
    if (!number.is_number_float())
        return exactInteger(number);
    // Unlike exactInteger() this drops a fraction, so 2.9 gives 2 and -2.9 gives -2. Shapes are
    // read this way, byte offsets are not.
    const double value = std::trunc(number.get<double>());
    if (!std::isfinite(value) || value < -9.2233720368547758e18 || value >= 9.2233720368547758e18)
        return std::nullopt;
    return int64_t(value);
}

std::optional<int64_t> decimalLayer(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    // One sign is allowed: "+3" gives 3, "+-3" gives none. The plus is dropped because from_chars
    // refuses it, and the minus is put back so that the lowest 64-bit value still parses.
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-')
        return std::nullopt;
    std::string parsed = negative ? "-" + std::string(digits) : std::string(digits);
    int64_t value = 0;
    auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    // The whole text must be consumed, so "3a" gives none instead of 3.
    if (error != std::errc() || end != parsed.data() + parsed.size())
        return std::nullopt;
    return value;
}

} // namespace

LoadError LoadError::fileNotFound(std::string name)
{
    // The text is put together before the name is moved into the error, since the move may leave
    // the name empty. The other factories keep the same order.
    std::string text = "fileNotFound(\"" + name + "\")";
    return LoadError(Kind::fileNotFound, std::move(name), text);
}

LoadError LoadError::invalidSize(std::string what, int64_t expected, int64_t actual)
{
    std::string text = "invalidSize(\"" + what + "\", expected: " + std::to_string(expected) + ", actual: " + std::to_string(actual) + ")";
    return LoadError(Kind::invalidSize, std::move(what), text, expected, actual);
}

LoadError LoadError::malformed(std::string message)
{
    std::string text = "malformed(\"" + message + "\")";
    return LoadError(Kind::malformed, std::move(message), text);
}

LoadError LoadError::tokenizerLoadFailed(std::string description)
{
    std::string text = "tokenizerLoadFailed(\"" + description + "\")";
    return LoadError(Kind::tokenizerLoadFailed, std::move(description), text);
}

std::optional<std::vector<float>> loadBosBeforeVoice(const std::filesystem::path& constantsFolder)
{
    const auto path = constantsFolder / "bos_before_voice.bin";
    // A missing file is a normal state and gives nullopt, but a file that exists with other than
    // 1024 floats throws.
    if (!std::filesystem::exists(path)) {
        loaderLogger().debug("PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 prefill will fail "
                             "until the language pack is updated");
        return std::nullopt;
    }
    return readFloatFile(path, "bos_before_voice", 1024, [](int64_t, int64_t n) { return n == 1024; });
}

PocketTtsConstantsBundle load(const std::filesystem::path& packDirectory)
{
    const auto folder = packDirectory / "constants_bin";
    // The expected number is only for the error text; the lambda decides what passes.
    auto bos = readFloatFile(folder / "bos_emb.bin", "bos_emb", 32, [](int64_t, int64_t n) { return n == 32; });
    // The number of rows is left open, only whole rows of 1024 are required. The byte test is
    // there for an empty file, whose zero floats would pass the remainder test. A table of 4001
    // rows holds 4097024 floats, or 16388096 bytes.
    auto table = readFloatFile(folder / "text_embed_table.bin", "text_embed_table", 1024,
        [](int64_t bytes, int64_t n) { return bytes >= 4 && n % 1024 == 0; });
    const auto tokenizerPath = folder / "tokenizer.model";
    if (!std::filesystem::exists(tokenizerPath))
        throw LoadError::fileNotFound("tokenizer.model");
    const auto modelBytes = platform::readFileBytes(tokenizerPath);
    // An optional lets the tokenizer be built inside the try block and still be moved into the
    // bundle after it. Only parse errors are translated; other exceptions pass unchanged.
    std::optional<SentencePieceTokenizer> tokenizer;
    try {
        tokenizer.emplace(modelBytes);
    } catch (const SentencePieceProto::ParseError& error) {
        throw LoadError::tokenizerLoadFailed(error.what());
    }
    auto bosBeforeVoice = loadBosBeforeVoice(folder);
    loaderLogger().info("Loaded PocketTTS constants from " + packDirectory.filename().string());
    return PocketTtsConstantsBundle {std::move(bos), std::move(table), std::move(*tokenizer), std::move(bosBeforeVoice)};
}

std::map<std::string, SafetensorsTensor> parseSafetensorsHeader(std::span<const uint8_t> data, const std::string& name)
{
    const std::string file = name + ".safetensors: ";
    const int64_t size = int64_t(data.size());
    if (size < 8)
        throw LoadError::invalidSize(file + "too small", 8, size);
    uint64_t headerLength = 0;
    // The length is little-endian, so the loop starts at the highest byte and shifts down to the
    // lowest. Bytes 10 01 followed by six zeros give 0x0110, or 272.
    for (int i = 7; i >= 0; --i)
        headerLength = headerLength << 8 | data[size_t(i)];
    if (headerLength > uint64_t(std::numeric_limits<int64_t>::max()))
        throw LoadError::invalidSize(file + "header length " + std::to_string(headerLength) + " exceeds Int.max",
            std::numeric_limits<int64_t>::max(), size);
    const int64_t h = int64_t(headerLength);
    // Written as a subtraction because 8 + h could overflow for a huge length, while size is known
    // to be at least 8. Past this test dataStart below is at most size.
    if (h > size - 8)
        throw LoadError::invalidSize(file + "header overflow", size, h);

    platform::Json header;
    try {
        header = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data.data()) + 8, size_t(h)));
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw LoadError::malformed(file + "header JSON parse failed: " + error.what());
    }
    if (!header.is_object())
        throw LoadError::malformed(file + "header is not a JSON object");

    std::map<std::string, SafetensorsTensor> tensors;
    // The data_offsets of a tensor count from the end of the JSON header, not from the start of
    // the file.
    const int64_t dataStart = 8 + h;
    for (const auto& [key, entry] : header.items()) {
        if (key == "__metadata__" || !entry.is_object())
            continue;
        const auto dtype = entry.find("dtype");
        const auto shape = entry.find("shape");
        const auto offsets = entry.find("data_offsets");
        if (dtype == entry.end() || !dtype->is_string() || shape == entry.end() || !shape->is_array()
            || offsets == entry.end() || !offsets->is_array() || offsets->size() != 2)
            throw LoadError::malformed(file + "malformed entry '" + key + "'");
        SafetensorsTensor tensor;
        tensor.dtype = dtype->get<std::string>();
        for (const auto& dimension : *shape) {
            auto value = dimension.is_number() ? truncatedInteger(dimension) : std::nullopt;
            if (!value)
                throw LoadError::malformed(file + "bad shape for '" + key + "'");
            tensor.shape.push_back(*value);
        }
        if (!(*offsets)[0].is_number() || !(*offsets)[1].is_number())
            throw LoadError::malformed(file + "bad offsets for '" + key + "'");
        // Offsets must be whole numbers, because a truncated one would point at other bytes. A
        // fraction or a value beyond 64 bits is reported as an overflow.
        const auto begin = exactInteger((*offsets)[0]);
        const auto end = exactInteger((*offsets)[1]);
        const std::string overflow = file + "tensor '" + key + "' overflows file";
        if (!begin || !end)
            throw LoadError::invalidSize(overflow, size, std::numeric_limits<int64_t>::max());
        if (*end < *begin)
            throw LoadError::invalidSize(file + "negative span for '" + key + "'", *begin, *end);
        int64_t offset = 0;
        int64_t last = 0;
        // The negative test comes first, and end is already known not to be below begin, so the
        // subtraction cannot overflow. With a 100-byte header and offsets [0, 8], dataStart is
        // 108, offset 108 and last 116, so the file needs at least 116 bytes.
        if (*begin < 0 || __builtin_add_overflow(dataStart, *begin, &offset)
            || __builtin_add_overflow(offset, *end - *begin, &last))
            throw LoadError::invalidSize(overflow, size, std::numeric_limits<int64_t>::max());
        if (last > size)
            throw LoadError::invalidSize(overflow, size, last);
        // Stored relative to the whole file, so later code can add it straight to the data
        // pointer.
        tensor.byteOffset = offset;
        tensor.byteCount = *end - *begin;
        tensors[key] = std::move(tensor);
    }
    return tensors;
}

PocketTtsVoiceCacheSnapshot parseVoiceCacheSnapshot(std::span<const uint8_t> data, const std::string& name)
{
    const std::string file = name + ".safetensors: ";
    const auto tensors = parseSafetensorsHeader(data, name);
    // Keyed by number so that layer 10 comes after layer 2, which the text order of the tensor
    // names would reverse. The pointers refer to entries of the tensors map, which stays unchanged
    // until this function returns.
    std::map<int64_t, const SafetensorsTensor*> caches;
    std::map<int64_t, const SafetensorsTensor*> offsets;
    constexpr std::string_view prefix = "transformer.layers.";
    for (const auto& [key, tensor] : tensors) {
        if (!key.starts_with(prefix))
            continue;
        // For transformer.layers.3.self_attn/cache the rest is "3.self_attn/cache", the layer 3
        // and the suffix ".self_attn/cache". Keys with another prefix, layer text or suffix are
        // ignored, so a file may hold further tensors.
        const std::string_view rest = std::string_view(key).substr(prefix.size());
        const size_t dot = rest.find('.');
        if (dot == std::string_view::npos)
            continue;
        const auto layer = decimalLayer(rest.substr(0, dot));
        if (!layer)
            continue;
        const std::string_view suffix = rest.substr(dot);
        if (suffix == ".self_attn/cache")
            caches[*layer] = &tensor;
        else if (suffix == ".self_attn/offset")
            offsets[*layer] = &tensor;
    }
    if (caches.empty())
        throw LoadError::invalidSize(file + "no transformer.layers.*.self_attn/cache entries", 1, 0);
    std::vector<int64_t> cacheLayers;
    std::vector<int64_t> offsetLayers;
    for (const auto& entry : caches)
        cacheLayers.push_back(entry.first);
    for (const auto& entry : offsets)
        offsetLayers.push_back(entry.first);
    // Both lists come from ordered maps, so comparing them directly finds a layer that has only
    // one of its two tensors.
    if (cacheLayers != offsetLayers)
        throw LoadError::malformed(file + "cache/offset layer indices differ (caches: " + joinedList(cacheLayers)
            + ", offsets: " + joinedList(offsetLayers) + ")");
    // Layers must run from 0 without a gap: 0, 1, 3 fails at index 2 with expected 2 and actual 3.
    // A negative layer fails at index 0. The at() lookups below depend on this.
    for (size_t i = 0; i < cacheLayers.size(); ++i)
        if (cacheLayers[i] != int64_t(i))
            throw LoadError::invalidSize(file + "layer indices not contiguous (gap at " + std::to_string(i) + ")", int64_t(i),
                cacheLayers[i]);

    const auto& firstShape = caches.begin()->second->shape;
    // Only the third dimension may vary. It becomes cacheSeqLen, and every other layer must match
    // the shape of layer 0.
    if (firstShape.size() != 5 || firstShape[0] != 2 || firstShape[1] != 1 || firstShape[3] != 16 || firstShape[4] != 64)
        throw LoadError::malformed(file + "unexpected cache shape " + joinedList(firstShape));

    PocketTtsVoiceCacheSnapshot snapshot;
    snapshot.cacheSeqLen = firstShape[2];
    for (size_t i = 0; i < cacheLayers.size(); ++i) {
        const auto& cache = *caches.at(int64_t(i));
        const auto& offset = *offsets.at(int64_t(i));
        const std::string layer = std::to_string(i);
        if (cache.shape != firstShape)
            throw LoadError::malformed(file + "cache shape mismatch at layer " + layer + " (" + joinedList(cache.shape) + " vs "
                + joinedList(firstShape) + ")");
        if (cache.dtype != "F32")
            throw LoadError::malformed(file + "layer " + layer + " cache dtype " + cache.dtype + " (want F32)");
        // The byte count is tested as well as the shape because exactly eight bytes are copied
        // into the offset below.
        if (offset.dtype != "I64" || offset.shape != std::vector<int64_t> {1} || offset.byteCount != 8)
            throw LoadError::malformed(file + "layer " + layer + " offset shape/dtype unexpected (" + joinedList(offset.shape) + ", "
                + offset.dtype + ")");
        PocketTtsVoiceCacheSnapshot::LayerCache layerCache;
        // Sized from the tensor's checked byte span, so the copy stays inside the file data.
        // memcpy is used because a tensor may start at an address not aligned for float.
        layerCache.cache.resize(size_t(cache.byteCount / 4));
        std::memcpy(layerCache.cache.data(), data.data() + cache.byteOffset, layerCache.cache.size() * 4);
        std::memcpy(&layerCache.offset, data.data() + offset.byteOffset, 8);
        snapshot.layers.push_back(std::move(layerCache));
    }
    return snapshot;
}

PocketTtsVoiceCacheSnapshot loadVoiceCacheSnapshot(const std::filesystem::path& file, const std::string& name)
{
    const auto bytes = platform::readFileBytes(file);
    // The snapshot holds copies of the tensor data, so the file bytes can be released on return.
    // The name serves only for error texts.
    return parseVoiceCacheSnapshot(bytes, name);
}

std::string cleanedVoiceName(const std::string& name)
{
    std::u32string kept;
    // Works on code points so that letters outside ASCII stay whole. Dots, slashes, hyphens and
    // spaces are dropped, so "../my-voice" becomes "myvoice", and different names can end up as
    // the same file.
    for (char32_t c : platform::codePoints(name))
        if (c == U'_' || platform::isLetter(c) || platform::isNumeric(c))
            kept.push_back(c);
    return platform::fromCodePoints(kept);
}

PocketTtsVoiceData loadVoice(const std::string& name, const std::filesystem::path& packDirectory)
{
    const std::string cleaned = cleanedVoiceName(name);
    // A name made only of dropped characters would otherwise lead to a file called ".safetensors".
    // The error quotes the name as it was given.
    if (cleaned.empty())
        throw LoadError::fileNotFound("invalid voice name: " + name);
    const auto path = packDirectory / "constants_bin" / (cleaned + ".safetensors");
    if (!std::filesystem::exists(path))
        throw LoadError::fileNotFound(cleaned + ".safetensors");
    auto snapshot = loadVoiceCacheSnapshot(path, cleaned);
    loaderLogger().info("Loaded PocketTTS voice '" + cleaned + "' from safetensors (" + std::to_string(snapshot.layers.size())
        + " layers, seq=" + std::to_string(snapshot.cacheSeqLen) + ")");
    // The voice is carried by the snapshot alone, so the first two members stay empty and zero.
    return PocketTtsVoiceData {{}, 0, std::move(snapshot)};
}

} // namespace zerrant::PocketTtsConstantsLoader
