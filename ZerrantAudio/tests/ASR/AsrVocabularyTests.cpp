/*
 * Checks how AsrModels::loadVocabulary turns a JSON array or object of pieces into token ids
 * paired with pieces, and how it fails. The fixture gives a test its own temporary root, writes
 * the vocabulary into the cache folder of a version and hands the reader a directory beside it. A
 * log sink collects the records of one category in a list that tests compare with the expected
 * messages and levels. Sink and tests share that list under one mutex, so a test must not hold the
 * lock while it calls the reader.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
using platform::LogLevel;

struct VocabularyLogLine {
    LogLevel level;
    std::string message;
};

class ParakeetVocabulary : public ::testing::Test {
protected:
    // The vocabulary of `version` as its cache folder holds it; the directory
    // handed to the reader is another folder beside it.
    AsrVocabulary read(AsrModelVersion version, const std::string& json)
    {
        const fs::path file = vocabularyFile(version);
        // Nothing makes the cache folder beforehand, so this write has to create missing parent
        // folders. A second call for the same version replaces the file, which lets one test run
        // many cases.
        platform::writeFileAtomically(file, json);
        return AsrModels::loadVocabulary(root.path() / "any-name", version);
    }
    fs::path vocabularyFile(AsrModelVersion version) const
    {
        // This must match the name the reader looks for, or the tests would write one file and the
        // reader would search for another.
        const auto name = version == AsrModelVersion::tdtJa ? "vocab.json" : "parakeet_vocab.json";
        return root.path() / folderName(version) / name;
    }
    std::vector<VocabularyLogLine> lines()
    {
        // The copy is made while the lock is held, so callers can go through it without a lock.
        std::lock_guard lock(mutex);
        return logged;
    }

    platform::testsupport::TemporaryFolder root;
    std::mutex mutex;
    std::vector<VocabularyLogLine> logged;
    // Declared last, so it is built after the list and mutex it uses and destroyed before them.
    // Members that the callback needs belong above it.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        if (record.category != "AsrModels")
            return;
        std::lock_guard lock(mutex);
        logged.push_back({record.level, record.message});
    }};
};

TEST_F(ParakeetVocabulary, ArraysAndObjectsOfPiecesAreRead)
{
    // Array pieces take their position as id, while object keys are parsed as signed 64-bit
    // numbers. The pairs "1" then "01" and "2" then "+2" put the later key first in sorted order,
    // so a reader that walked sorted keys would keep the wrong piece. Empty containers give an
    // empty vocabulary, not an error.
    const struct {
        const char* json;
        AsrVocabulary expected;
    } cases[] = {
        {R"(["<unk>", "▁the", "s"])", {{0, "<unk>"}, {1, "▁the"}, {2, "s"}}},
        {"[]", {}},
        // Signs are read, other keys skipped.
        {R"({"0": "a", "+2": "b", "-1": "c", "x": "d"})", {{0, "a"}, {2, "b"}, {-1, "c"}}},
        // Of two keys for one id the later wins, whichever sorts first.
        {R"({"+2": "first", "2": "second", "1": "one", "01": "uno"})", {{1, "uno"}, {2, "second"}}},
        {R"({"2": "first", "+2": "second"})", {{2, "second"}}},
        // Blanks, fractions, a lone sign and numbers past 64 bits are no ids.
        {R"({" 3": "a", "3.0": "b", "+": "c", "99999999999999999999": "d", "-9223372036854775808": "min"})",
            {{INT64_MIN, "min"}}},
        {"{}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read(AsrModelVersion::v3, c.json), c.expected);
    }
    // Records pile up over the loop, so index 0 belongs to the first case, whose three pieces give
    // the 3 in the message.
    EXPECT_EQ(lines()[0].level, LogLevel::info);
    EXPECT_EQ(lines()[0].message, "Loaded vocabulary with 3 tokens from " + vocabularyFile(AsrModelVersion::v3).string());
}

TEST_F(ParakeetVocabulary, EachVersionReadsItsOwnFileUnderItsCacheFolder)
{
    const struct {
        AsrModelVersion version;
        const char* file;
    } cases[] = {
        {AsrModelVersion::v2, "parakeet-tdt-0.6b-v2/parakeet_vocab.json"},
        {AsrModelVersion::v3, "parakeet-tdt-0.6b-v3/parakeet_vocab.json"},
        {AsrModelVersion::tdtCtc110m, "parakeet-tdt-ctc-110m/parakeet_vocab.json"},
        {AsrModelVersion::tdtJa, "parakeet-ja/vocab.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The version's own raw value serves as the piece, so reading the file of another version
        // shows up as a wrong piece. It goes into the JSON unescaped and must hold no quotes or
        // backslashes.
        const std::string piece = std::string(rawValue(c.version));
        platform::writeFileAtomically(root.path() / c.file, "[\"" + piece + "\"]");
        // Nothing creates "elsewhere". For tdtJa the reader gets root/elsewhere and must still
        // find root/parakeet-ja/vocab.json.
        EXPECT_EQ(AsrModels::loadVocabulary(root.path() / "elsewhere", c.version), (AsrVocabulary{{0, piece}}));
    }
    // A file in the given directory itself is not the one read.
    platform::writeFileAtomically(root.path() / "parakeet-tdt-0.6b-v3" / "parakeet_vocab.json", R"(["cache"])");
    platform::writeFileAtomically(root.path() / "mine" / "parakeet_vocab.json", R"(["mine"])");
    // Both files are valid and differ only in their piece, so "cache" proves which one was opened.
    EXPECT_EQ(AsrModels::loadVocabulary(root.path() / "mine", AsrModelVersion::v3), (AsrVocabulary{{0, "cache"}}));
}

TEST_F(ParakeetVocabulary, FilesInNeitherFormFailWithTheirTexts)
{
    // Valid JSON arrays or objects with a piece that is no string count as a format error and log
    // nothing. Broken JSON, empty input and a bare number or string count as a parsing failure and
    // log one error.
    const struct {
        std::optional<std::string> json; // none: no file
        AsrModelsErrorKind kind;
        std::string text;
        std::optional<LogLevel> logged;
    } cases[] = {
        {R"(["a", 1])", AsrModelsErrorKind::loadingFailed, "Failed to load ASR models: Vocabulary file has unexpected format", std::nullopt},
        {R"({"0": "a", "1": 5})", AsrModelsErrorKind::loadingFailed, "Failed to load ASR models: Vocabulary file has unexpected format", std::nullopt},
        {R"([["a"]])", AsrModelsErrorKind::loadingFailed, "Failed to load ASR models: Vocabulary file has unexpected format", std::nullopt},
        {R"({"0": "a",)", AsrModelsErrorKind::loadingFailed, "Failed to load ASR models: Vocabulary parsing failed", LogLevel::error},
        {"7", AsrModelsErrorKind::loadingFailed, "Failed to load ASR models: Vocabulary parsing failed", LogLevel::error},
        {R"("a")", AsrModelsErrorKind::loadingFailed, "Failed to load ASR models: Vocabulary parsing failed", LogLevel::error},
        {"", AsrModelsErrorKind::loadingFailed, "Failed to load ASR models: Vocabulary parsing failed", LogLevel::error},
        {std::nullopt, AsrModelsErrorKind::modelNotFound, "", LogLevel::warning},
    };
    const fs::path file = vocabularyFile(AsrModelVersion::v2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.value_or("(no file)"));
        // Clears what the previous case wrote, so the case without JSON really finds no file. In
        // the first round there is nothing to remove, which fs::remove reports as false without
        // throwing.
        fs::remove(file);
        if (c.json)
            platform::writeFileAtomically(file, *c.json);
        {
            // The inner scope releases the lock before the load below, because the sink takes the
            // same non-recursive mutex when the reader logs.
            std::lock_guard lock(mutex);
            logged.clear();
        }
        const auto error = platform::testsupport::thrownError<AsrModelsError>(
            [&] { AsrModels::loadVocabulary(root.path() / "given", AsrModelVersion::v2); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        const auto seen = lines();
        if (c.kind == AsrModelsErrorKind::modelNotFound) {
            // This text holds the temporary path, known only at run time, so the table leaves it
            // empty and it is built here.
            EXPECT_EQ(std::string(error->what()), "ASR model 'parakeet_vocab.json' not found at: " + file.string());
            EXPECT_EQ(error->location(), file);
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].message,
                "Vocabulary file not found at " + file.string() + ". Please ensure the vocab file is downloaded with the models.");
        } else {
            EXPECT_EQ(std::string(error->what()), c.text);
            ASSERT_EQ(seen.size(), c.logged ? 1u : 0u);
            if (c.logged) {
                // Only the start is fixed, since the detail after the colon depends on the
                // failure.
                EXPECT_TRUE(seen[0].message.starts_with("Failed to load or parse vocabulary file at " + file.string() + ": "))
                    << seen[0].message;
            }
        }
        if (c.logged && !seen.empty()) {
            EXPECT_EQ(seen[0].level, *c.logged);
        }
    }
    // A folder where the file should be cannot be read.
    fs::remove(file);
    // The path now exists but is a folder, so the result is a parsing failure and not
    // modelNotFound.
    fs::create_directories(file);
    const auto unreadable = platform::testsupport::thrownError<AsrModelsError>(
        [&] { AsrModels::loadVocabulary(root.path() / "given", AsrModelVersion::v2); });
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(std::string(unreadable->what()), "Failed to load ASR models: Vocabulary parsing failed");
}

} // namespace
} // namespace zerrant
