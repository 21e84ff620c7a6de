/*
 * Translates between model sizes, variants, folder names and checkpoint repositories. The texts
 * that description gives for the variants drive most of it: they form the tokenizer repository,
 * the patterns that recognise a folder name and the rank that sorts it. checkpointRepository works
 * on the name's text alone, cutting build suffixes before it looks at the family prefix.
 */
#include "Quarlek/Models/ModelNames.h"

#include "Quarlek/Support/Logging.h"

#include <algorithm>
#include <limits>
#include <set>

namespace quarlek::ModelUtilities {
namespace {

constexpr int64_t kEnglishVocabularySize = 51864;
constexpr int64_t kMultilingualVocabularySize = 51865;
constexpr int64_t kLargeV3VocabularySize = 51866;

// Position of the first variant whose description the name contains; none sorts last.
size_t baseRank(const std::string& name)
{
    for (size_t index = 0; index < ModelVariants::allCases.size(); ++index)
        if (name.find(description(ModelVariants::allCases[index])) != std::string::npos)
            return index;
    return std::numeric_limits<size_t>::max();
}

} // namespace

// The vocabulary size picks the language class first, then the encoder width picks the size within
// it. For example, 51865 with 768 gives small, and 51864 with 768 gives smallEn.
ModelVariant detectVariant(int64_t logitsDim, int64_t encoderOutputDim)
{
    const bool english = logitsDim == kEnglishVocabularySize;
    switch (logitsDim) {
    case kEnglishVocabularySize:
    case kMultilingualVocabularySize:
        switch (encoderOutputDim) {
        case 384:
            return english ? ModelVariant::tinyEn : ModelVariant::tiny;
        case 768:
            return english ? ModelVariant::smallEn : ModelVariant::small;
        case 1024:
            return english ? ModelVariant::mediumEn : ModelVariant::medium;
        // There is no English-only large variant here, so this width with the English vocabulary
        // falls back to baseEn.
        case 1280:
            return english ? ModelVariant::baseEn : ModelVariant::largev2;
        default: // 512 and every width that names no size
            return english ? ModelVariant::baseEn : ModelVariant::base;
        }
    // This vocabulary size settles the variant alone; the encoder width is not consulted.
    case kLargeV3VocabularySize:
        return ModelVariant::largev3;
    default:
        Logging::error("Unrecognized vocabulary size: ", logitsDim, ", defaulting to base variant");
        return ModelVariant::base;
    }
}

std::string tokenizerRepository(ModelVariant variant)
{
    return "openai/whisper-" + std::string(description(variant));
}

std::vector<std::string> formatModelFiles(const std::vector<std::string>& modelFiles)
{
    std::vector<std::string> patterns;
    for (const ModelVariant variant : ModelVariants::allCases) {
        // Large names go without the slash so that text may follow the size, as in
        // "large-v3_turbo/".
        const std::string text(description(variant));
        // The slash keeps "tiny/" from matching the English-only tiny folder.
        patterns.push_back(text.find("large") == std::string::npos ? text + "/" : text);
    }

    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& file : modelFiles) {
        // Without a slash, find gives npos and substr keeps the whole name. The slash is added
        // back so that a bare "openai_whisper-tiny" can still match the pattern "tiny/".
        const std::string folder = file.substr(0, file.find('/')) + "/";
        const bool known = std::any_of(patterns.begin(), patterns.end(),
            [&](const std::string& pattern) { return folder.find(pattern) != std::string::npos; });
        if (known && seen.insert(folder).second)
            names.push_back(folder.substr(0, folder.size() - 1));
    }
    // The names are distinct by now, so comparing text within a rank makes the order independent
    // of the input's.
    std::stable_sort(names.begin(), names.end(), [](const std::string& left, const std::string& right) {
        const size_t leftRank = baseRank(left);
        const size_t rightRank = baseRank(right);
        return leftRank != rightRank ? leftRank < rightRank : left < right;
    });
    return names;
}

std::optional<std::string> checkpointRepository(std::string_view modelName)
{
    std::string name(modelName);
    // "_<n>MB" and "_turbo" name compressed builds of one checkpoint.
    if (const auto mb = name.rfind('_'); mb != std::string::npos && name.ends_with("MB")
        && name.find_first_not_of("0123456789", mb + 1) == name.size() - 2 && mb + 1 < name.size() - 2)
        name.resize(mb);
    // Must follow the size cut, since the size comes last: "openai_whisper-large-v3_turbo_954MB"
    // loses "_954MB", then "_turbo", and gives "openai/whisper-large-v3". A "-turbo" with a hyphen
    // is part of the checkpoint's name and stays.
    if (name.ends_with("_turbo"))
        name.resize(name.size() - 6);
    static constexpr std::string_view openai = "openai_whisper-";
    static constexpr std::string_view distil = "distil-whisper_distil-";
    if (name.starts_with(distil) && name.size() > distil.size())
        return "distil-whisper/distil-" + name.substr(distil.size());
    // A bare prefix with no size after it is refused too.
    if (!name.starts_with(openai) || name.size() == openai.size())
        return std::nullopt;
    auto size = name.substr(openai.size());
    if (size == "large-v3-v20240930")
        size = "large-v3-turbo";
    return "openai/whisper-" + size;
}

} // namespace quarlek::ModelUtilities
