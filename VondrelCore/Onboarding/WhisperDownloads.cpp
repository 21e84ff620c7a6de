/*
 * Looks up what a model name downloads and where its files belong. Both queries first turn the
 * name into its public checkpoint repository and answer nothing if it has none. The size then
 * comes from a fixed table, while the placement text needs no table row.
 */
#include "VondrelCore/Onboarding/WhisperDownloads.h"

#include "Platform/Hub/HubClient.h"
#include "Quarlek/Models/ModelNames.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace vondrel::WhisperDownloads {

namespace {

// Rows without a third value keep `float16` false.
constexpr std::array<Entry, 10> kTable{{
    {"openai/whisper-tiny", "150 MB"},
    {"openai/whisper-tiny.en", "150 MB"},
    {"openai/whisper-base", "290 MB"},
    {"openai/whisper-base.en", "290 MB"},
    {"openai/whisper-small", "970 MB"},
    {"openai/whisper-small.en", "970 MB"},
    {"openai/whisper-large-v2", "6.2 GB"},
    {"openai/whisper-large-v3", "3.1 GB", true},
    {"openai/whisper-large-v3-turbo", "1.6 GB", true},
    {"distil-whisper/distil-large-v3", "1.5 GB", true},
}};

} // namespace

std::span<const Entry> table()
{
    return kTable;
}

std::optional<std::string_view> downloadSize(std::string_view modelName)
{
    const auto repository = quarlek::ModelUtilities::checkpointRepository(modelName);
    if (!repository)
        return std::nullopt;
    const auto entries = table();
    // The repository must match exactly, owner prefix included.
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.repository == *repository; });
    if (found == entries.end())
        return std::nullopt;
    // The view points into the constant table's literals, so it outlives the call.
    return found->size;
}

std::optional<std::string> placement(std::string_view modelName)
{
    const auto repository = quarlek::ModelUtilities::checkpointRepository(modelName);
    if (!repository)
        return std::nullopt;
    std::string folder = (platform::HubClient::defaultDownloadBase() / "models" / *repository).string();
    const std::string home = QDir::homePath().toStdString();
    // The added "/" keeps a sibling folder from matching: with home "/home/u", "/home/u/x" becomes
    // "~/x" but "/home/u2/x" stays whole.
    if (!home.empty() && folder.starts_with(home + "/"))
        folder = "~" + folder.substr(home.size());
    return "Its files come from " + *repository + " on the Hugging Face Hub and go in " + folder + ".";
}

} // namespace vondrel::WhisperDownloads
