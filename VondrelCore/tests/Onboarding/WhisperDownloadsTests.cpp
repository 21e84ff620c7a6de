/*
 * Holds the WhisperDownloads table, the README's model table and the texts given for each tier to
 * the same facts. The helpers read the README from disk, cut its table into cells and expand the
 * backticked names into full repositories. The tests compare those with the program's own table,
 * then follow tiers and languages through whisperModelName to a size, a repository and a folder
 * text. The README is test input here, so a changed heading, column order or size text can fail
 * these tests.
 */
#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/Onboarding/OnboardingOptions.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Onboarding/WhisperDownloads.h"
#include "Quarlek/Models/ModelNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace vondrel;

namespace {

// The cells of a Markdown table row, trimmed: "| a | b |" -> {"a", "b"}.
std::vector<std::string> cells(const std::string& row)
{
    std::vector<std::string> result;
    // The leading bar is dropped so that no empty cell comes first. The closing bar adds none
    // either, because getline finds nothing left after it.
    std::stringstream stream(row.substr(1));
    std::string cell;
    while (std::getline(stream, cell, '|')) {
        const auto first = cell.find_first_not_of(' ');
        const auto last = cell.find_last_not_of(' ');
        // A blank cell has no first non-space character, and substr would throw at npos, so it
        // becomes an empty string and keeps its column.
        result.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
    }
    return result;
}

// "`openai/whisper-tiny`, `-tiny.en`" -> the two repositories: a name
// starting with "-" replaces the first one's last "-" part.
std::vector<std::string> repositories(const std::string& cell)
{
    std::vector<std::string> names;
    std::string rest = cell;
    for (auto open = rest.find('`'); open != std::string::npos; open = rest.find('`')) {
        const auto close = rest.find('`', open + 1);
        std::string name = rest.substr(open + 1, close - open - 1);
        // The cut is made on the first name, not the previous one: "openai/whisper-tiny" loses
        // "-tiny" and gains "-tiny.en", giving "openai/whisper-tiny.en". Several short names in a
        // cell thus share one stem.
        if (name.starts_with("-") && !names.empty())
            name = names.front().substr(0, names.front().rfind('-')) + name;
        names.push_back(name);
        rest = rest.substr(close + 1);
    }
    return names;
}

// The README's table of speech recognition models as its rows' cells.
std::vector<std::vector<std::string>> readmeRows()
{
    std::stringstream readme(platform::readFile(VONDREL_README));
    std::vector<std::vector<std::string>> rows;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        // Each second-level heading switches the section on or off. A "### " line does not match,
        // so subsections stay inside their section.
        if (line.starts_with("## "))
            inSection = line == "## Speech recognition models";
        // Requiring a backtick in the first cell leaves out the header row and the dashes beneath
        // it.
        if (inSection && line.starts_with("| `"))
            rows.push_back(cells(line));
    }
    return rows;
}

// The README's table of speech recognition models as (repository, download) pairs.
std::vector<std::pair<std::string, std::string>> readmeDownloads()
{
    std::vector<std::pair<std::string, std::string>> rows;
    // A row with two repositories yields two pairs with the same download text. A row too short
    // for these columns throws from at().
    for (const auto& row : readmeRows())
        for (const auto& repository : repositories(row.at(1)))
            rows.emplace_back(repository, row.at(2));
    return rows;
}

} // namespace

TEST(WhisperDownloads, TheTableIsTheReadmesTableOfSpeechRecognitionModels)
{
    std::vector<std::pair<std::string, std::string>> table;
    // Rebuilds the README's wording from the entry's fields, for example "about 1.6 GB (float16)"
    // for a size of "1.6 GB" with float16 set.
    for (const auto& entry : WhisperDownloads::table())
        table.emplace_back(entry.repository, "about " + std::string(entry.size) + (entry.float16 ? " (float16)" : ""));
    const auto readme = readmeDownloads();
    // Without this, a renamed README heading would show up only as a long list of differences. The
    // comparison after it also covers order and repeats.
    ASSERT_FALSE(readme.empty()) << "the README has the table";
    EXPECT_EQ(table, readme);
}

TEST(WhisperDownloads, AModelNameHasTheSizeOfTheCheckpointItDownloads)
{
    // A size inside the model name does not count: the names ending in 632MB and 626MB both give
    // "1.6 GB". Names without a known checkpoint give no size.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"openai_whisper-tiny.en", "150 MB"},
        {"openai_whisper-small", "970 MB"},
        {"openai_whisper-large-v3-v20240930_turbo_632MB", "1.6 GB"},
        {"openai_whisper-large-v3-v20240930_626MB", "1.6 GB"},
        {"distil-whisper_distil-large-v3", "1.5 GB"},
        {"openai_whisper-medium", std::nullopt},
        {"parakeet-tdt", std::nullopt},
    };
    for (const auto& [name, size] : cases) {
        const auto found = WhisperDownloads::downloadSize(name);
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, size) << name;
    }
}

// The first run and the processing status say what is really downloaded,
// not the size of the compressed builds the tier table was written for.
TEST(WhisperDownloads, EachTiersModelsDownloadOneSize)
{
    const std::vector<std::pair<TranscriptionTier, std::string>> cases{
        {TranscriptionTier::fast, "150 MB"},
        {TranscriptionTier::balanced, "970 MB"},
        {TranscriptionTier::best, "1.6 GB"},
    };
    for (const auto& [tier, size] : cases) {
        SCOPED_TRACE(std::string(rawValue(tier)));
        EXPECT_EQ(transcriptionDownloadSize(tier), size);
        // Every language must give the tier's one size, since transcriptionDownloadSize takes no
        // language.
        for (const auto language : platform::allCases<TranscriptionLanguage>)
            EXPECT_EQ(WhisperDownloads::downloadSize(whisperModelName(tier, language)), size) << rawValue(language);
        const QVariantMap texts = OnboardingOptions::transcriptionTier(QString::fromUtf8(rawValue(tier)));
        EXPECT_EQ(texts.value("checkpointDownloadSize").toString().toStdString(), size);
        EXPECT_EQ(texts.value("downloadSize").toString().toStdString(), TranscriptionTiers::texts(tier).downloadSize)
            << "the table's own text stays";
    }
}

// The README's tier column names the row of the repositories each tier
// downloads, in every language; the screens name the repository and its
// folder for a user who places the files by hand.
TEST(WhisperDownloads, TheReadmeSaysWhichTierIsWhichRepositoryAndTheScreensSayWhereItGoes)
{
    for (const auto tier : platform::allCases<TranscriptionTier>) {
        const std::string label(TranscriptionTiers::texts(tier).label);
        SCOPED_TRACE(label);
        std::vector<std::string> listed;
        // Rows without a fourth column are passed over, and the label must match exactly. If
        // several rows carry it, the last one counts.
        for (const auto& row : readmeRows())
            if (row.size() > 3 && row.at(3) == label)
                listed = repositories(row.at(1));
        ASSERT_FALSE(listed.empty()) << "a row for the tier";
        for (const auto language : platform::allCases<TranscriptionLanguage>) {
            const auto name = whisperModelName(tier, language);
            const auto repository = quarlek::ModelUtilities::checkpointRepository(name);
            // Stops the test before the empty optional would be dereferenced below.
            ASSERT_TRUE(repository) << name;
            EXPECT_NE(std::find(listed.begin(), listed.end(), *repository), listed.end()) << name;
            // A missing placement becomes an empty text, which fails both checks below with a
            // message.
            const auto placement = WhisperDownloads::placement(name).value_or("");
            EXPECT_TRUE(placement.starts_with("Its files come from " + *repository + " on the Hugging Face Hub and go in "))
                << placement;
            EXPECT_TRUE(placement.ends_with("/Vondrel/huggingface/models/" + *repository + ".")) << placement;
        }
    }
    EXPECT_EQ(WhisperDownloads::placement("parakeet-tdt"), std::nullopt);
}
