#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zerrant {

enum class MandarinJiebaHmmTablesLoadErrorKind { truncated, wrongSize };

// The segmenter's log probabilities, state columns in raw-value order
// (begin, middle, end, single).
struct MandarinJiebaHmmTables {
    class LoadError : public platform::KindedError<LoadError, MandarinJiebaHmmTablesLoadErrorKind> {
    public:
        static LoadError truncated(std::string name)
        {
            std::string text = "Jieba HMM table " + name + " is truncated";
            return LoadError(Kind::truncated, std::move(name), text, 0, 0);
        }
        static LoadError wrongSize(std::string name, int64_t expected, int64_t actual)
        {
            std::string text = "Jieba HMM table " + name + " has size " + std::to_string(actual) + " bytes, expected "
                + std::to_string(expected);
            return LoadError(Kind::wrongSize, std::move(name), text, expected, actual);
        }
        // For wrongSize.
        int64_t expected() const { return expected_; }
        int64_t actual() const { return actual_; }

        static constexpr platform::RawValueTable<Kind, 2> kindNames{"MandarinJiebaHmmTables.LoadError",
            {{{Kind::truncated, "truncated"}, {Kind::wrongSize, "wrongSize"}}}};

    private:
        LoadError(Kind kind, std::string name, const std::string& text, int64_t expected, int64_t actual)
            : KindedError(kind, std::move(name), text)
            , expected_(expected)
            , actual_(actual)
        {
        }
        int64_t expected_;
        int64_t actual_;
    };

    using Row = std::array<double, 4>;

    Row start{};
    std::array<Row, 4> trans{};
    // Keyed by character (one grapheme cluster).
    std::unordered_map<std::string, Row> emit;

    MandarinJiebaHmmTables() = default;
    MandarinJiebaHmmTables(Row start, std::array<Row, 4> trans, std::unordered_map<std::string, Row> emit);
    // The three files' bytes: "jieba_hmm_start.bin" (16 bytes), "jieba_hmm_trans.bin"
    // (64 bytes, row-major) and "jieba_hmm_emit.bin" (20-byte records of a
    // u32 scalar and four float32), all little-endian. Throws LoadError.
    MandarinJiebaHmmTables(std::span<const uint8_t> startData, std::span<const uint8_t> transData,
        std::span<const uint8_t> emitData);

    // Reads the three files from `folder` (FileError), then parses them.
    static MandarinJiebaHmmTables load(const std::filesystem::path& folder);

    struct Serialized {
        std::vector<uint8_t> start;
        std::vector<uint8_t> trans;
        std::vector<uint8_t> emit;
    };
    // The file forms; emission records sorted by scalar value.
    Serialized serialized() const;

    friend bool operator==(const MandarinJiebaHmmTables&, const MandarinJiebaHmmTables&) = default;
};

} // namespace zerrant
