/*
 * Turns a tier, with a language where it matters, into its card texts, model folder, download size
 * and caption. The model folder name is the link between them: the download size is looked up by
 * it, and the caption is cut from it. Memory size picks the tier offered first.
 */
#include "VondrelCore/Onboarding/TranscriptionTier.h"

#include "VondrelCore/Onboarding/WhisperDownloads.h"

namespace vondrel {

namespace TranscriptionTiers {

// The texts are function statics, so the returned reference stays valid while the program runs.
const TranscriptionTierTexts& texts(TranscriptionTier tier)
{
    static const TranscriptionTierTexts fast{"Quick", "75 MB", "~2 min", "~90% accurate", 5, 2, "hare.fill",
        "Gets the gist, misses some details", "May miss names and technical terms", {"Voice memos", "Quick reminders"}};
    static const TranscriptionTierTexts balanced{"Balanced", "460 MB", "~5 min", "~95% accurate", 3, 4,
        "dial.medium.fill", "Reliable for most conversations", "Occasional slips on heavy accents",
        {"1-on-1s", "Team standups", "Lectures"}};
    static const TranscriptionTierTexts best{"Best", "632 MB", "~10 min", "~98% accurate", 2, 5, "target",
        "Catches names, jargon, and accents", "Uses more battery and disk space",
        {"All-hands", "Interviews", "Multi-accent calls"}};
    switch (tier) {
    case TranscriptionTier::fast:
        return fast;
    case TranscriptionTier::balanced:
        return balanced;
    case TranscriptionTier::best:
        break;
    }
    return best;
}

} // namespace TranscriptionTiers

std::string whisperModelName(TranscriptionTier tier, TranscriptionLanguage language)
{
    const bool english = !usesMultilingualModel(language);
    switch (tier) {
    case TranscriptionTier::fast:
        return english ? "openai_whisper-tiny.en" : "openai_whisper-tiny";
    case TranscriptionTier::balanced:
        return english ? "openai_whisper-small.en" : "openai_whisper-small";
    case TranscriptionTier::best:
        break;
    }
    // Both languages share this folder, so `english` has no effect on the best tier.
    return "openai_whisper-large-v3-v20240930_turbo_632MB";
}

std::string whisperModelName(TranscriptionTier tier)
{
    return whisperModelName(tier, TranscriptionLanguage::english);
}

std::string transcriptionDownloadSize(TranscriptionTier tier)
{
    // The size written in the tier's texts is the fallback, used when the lookup finds no
    // checkpoint for the folder.
    return std::string(WhisperDownloads::downloadSize(whisperModelName(tier)).value_or(TranscriptionTiers::texts(tier).downloadSize));
}

TranscriptionTier recommendedTranscriptionTier(int64_t totalRAMGB)
{
    // Tested from the largest down, so the first match wins: 16 gives best, 15 balanced, 7 fast.
    if (totalRAMGB >= 16)
        return TranscriptionTier::best;
    if (totalRAMGB >= 8)
        return TranscriptionTier::balanced;
    return TranscriptionTier::fast;
}

std::string transcriptionCaption(TranscriptionTier tier, TranscriptionLanguage language)
{
    const std::string folder = whisperModelName(tier, language);
    // Only the last "_" counts: "openai_whisper-small" gives "whisper-small", while the best
    // tier's folder, with several, gives "632MB".
    const auto cut = folder.rfind('_');
    const std::string model = cut == std::string::npos ? folder : folder.substr(cut + 1);
    const auto& tierTexts = TranscriptionTiers::texts(tier);
    const std::string separator = " \u00b7 ";
    return "Model: " + model + separator + std::string(tierTexts.accuracyLabel) + separator
        + std::string(tierTexts.timePerHour) + " per hour";
}

} // namespace vondrel
