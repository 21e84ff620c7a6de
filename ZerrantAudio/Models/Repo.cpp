/*
 * Answers lookups about a Repo from one constant table with a row per case. The accessors turn the
 * enum value into a row index, read one or two columns and replace an empty column with a default.
 * repoFromRawValue goes the other way by scanning the rows. Raw values and hub ids get the owner
 * prefix on the way out, while the table holds names without it.
 */
#include "ZerrantAudio/Models/Repo.h"

namespace zerrant {

namespace {

// The views point at string literals, which live as long as the program, so name() and subPath()
// can hand them out without copying.
struct RepoEntry {
    Repo repo;
    std::string_view name;    // raw value after the owner
    std::string_view remote;  // hub repository after the owner; empty: the name
    std::string_view subPath; // empty: none
    std::string_view folder;  // empty: the name without "-coreml"
};

// Rows must stand in the order of enum Repo, because repoEntry() indexes by position. Two swapped
// rows would still compile, but each case would then get the other's repository and folder.
constexpr RepoEntry repoEntries[] = {
    {Repo::vad, "silero-vad-coreml", "", "", ""},
    {Repo::parakeetV3, "parakeet-tdt-0.6b-v3-coreml", "", "", ""},
    {Repo::parakeetV2, "parakeet-tdt-0.6b-v2-coreml", "", "", ""},
    {Repo::parakeetCtc110m, "parakeet-ctc-110m-coreml", "", "", "parakeet-ctc-110m-coreml"},
    {Repo::parakeetCtc06b, "parakeet-ctc-0.6b-coreml", "", "", "parakeet-ctc-0.6b-coreml"},
    {Repo::parakeetCtcZhCn, "parakeet-ctc-0.6b-zh-cn-coreml", "", "", "parakeet-ctc-zh-cn"},
    {Repo::parakeetJa, "parakeet-0.6b-ja-coreml", "", "", "parakeet-ja"},
    {Repo::parakeetEou160, "parakeet-realtime-eou-120m-coreml/160ms", "parakeet-realtime-eou-120m-coreml", "160ms",
        "parakeet-eou-streaming/160ms"},
    {Repo::parakeetEou320, "parakeet-realtime-eou-120m-coreml/320ms", "parakeet-realtime-eou-120m-coreml", "320ms",
        "parakeet-eou-streaming/320ms"},
    {Repo::parakeetEou1280, "parakeet-realtime-eou-120m-coreml/1280ms", "parakeet-realtime-eou-120m-coreml",
        "1280ms", "parakeet-eou-streaming/1280ms"},
    {Repo::nemotronStreaming1120, "nemotron-speech-streaming-en-0.6b-coreml/1120ms",
        "nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_1120ms", "nemotron-streaming/1120ms"},
    {Repo::nemotronStreaming560, "nemotron-speech-streaming-en-0.6b-coreml/560ms",
        "nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_560ms", "nemotron-streaming/560ms"},
    {Repo::nemotronStreaming160, "nemotron-speech-streaming-en-0.6b-coreml/160ms",
        "nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_160ms", "nemotron-streaming/160ms"},
    {Repo::nemotronStreaming80, "nemotron-speech-streaming-en-0.6b-coreml/80ms",
        "nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_80ms", "nemotron-streaming/80ms"},
    {Repo::diarizer, "speaker-diarization-coreml", "", "", ""},
    {Repo::kokoro, "kokoro-82m-coreml", "", "", "kokoro"},
    {Repo::kokoroAne, "kokoro-82m-coreml/ANE", "kokoro-82m-coreml", "ANE", "kokoro-82m-coreml/ANE"},
    {Repo::kokoroAneZh, "kokoro-82m-coreml/ANE-zh", "kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
    {Repo::sortformer, "diar-streaming-sortformer-coreml", "", "", "sortformer"},
    {Repo::lseendAmi, "ls-eend-coreml/optimized/ami", "ls-eend-coreml", "optimized/ami", "ls-eend/ami"},
    {Repo::lseendCallHome, "ls-eend-coreml/optimized/ch", "ls-eend-coreml", "optimized/ch", "ls-eend/ch"},
    {Repo::lseendDihard2, "ls-eend-coreml/optimized/dih2", "ls-eend-coreml", "optimized/dih2", "ls-eend/dih2"},
    {Repo::lseendDihard3, "ls-eend-coreml/optimized/dih3", "ls-eend-coreml", "optimized/dih3", "ls-eend/dih3"},
    {Repo::pocketTts, "pocket-tts-coreml", "", "", ""},
    {Repo::qwen3Asr, "qwen3-asr-0.6b-coreml/f32", "qwen3-asr-0.6b-coreml", "f32", ""},
    {Repo::qwen3AsrInt8, "qwen3-asr-0.6b-coreml/int8", "qwen3-asr-0.6b-coreml", "int8", ""},
    {Repo::multilingualG2p, "charsiu-g2p-byt5-coreml", "", "", ""},
    {Repo::parakeetTdtCtc110m, "parakeet-tdt-ctc-110m-coreml", "", "", "parakeet-tdt-ctc-110m"},
    {Repo::cohereTranscribeCoreml, "cohere-transcribe-03-2026-coreml/q8", "cohere-transcribe-03-2026-coreml", "q8",
        "cohere-transcribe/q8"},
    {Repo::magpieTts, "magpie-tts-multilingual-357m-coreml", "", "", "magpie-tts"},
    {Repo::styletts2, "StyleTTS-2-coreml/iteration_3/compiled", "StyleTTS-2-coreml", "iteration_3/compiled",
        "styletts2"},
    {Repo::supertonic3, "supertonic-3-coreml", "", "", "supertonic-3"},
};
// Checks the number of rows, not their order. The same 32 sizes the array in allCases(), so a new
// case changes both.
static_assert(std::size(repoEntries) == 32);

// The index is not range-checked: the argument must be a declared enumerator, not an arbitrary
// integer cast to Repo.
const RepoEntry& repoEntry(Repo repo) { return repoEntries[static_cast<size_t>(repo)]; }

std::string withOwner(std::string_view name)
{
    std::string text(Repos::owner);
    text += '/';
    text += name;
    return text;
}

} // namespace

const std::array<Repo, 32>& Repos::allCases()
{
    // Built once on the first call; initialisation of a local static is thread-safe, and the
    // returned reference stays valid afterwards.
    static const std::array<Repo, 32> cases = [] {
        std::array<Repo, 32> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = repoEntries[i].repo;
        return all;
    }();
    return cases;
}

std::string rawValue(Repo repo) { return withOwner(repoEntry(repo).name); }

std::optional<Repo> repoFromRawValue(std::string_view raw)
{
    // Each row's full raw value is rebuilt and compared whole, so a sub-folder picks a different
    // case: "ZerrantInference/kokoro-82m-coreml" gives kokoro, and the same text with "/ANE" gives
    // kokoroAne.
    for (const auto& e : repoEntries)
        if (withOwner(e.name) == raw)
            return e.repo;
    return std::nullopt;
}

std::string_view name(Repo repo) { return repoEntry(repo).name; }

std::string remotePath(Repo repo)
{
    const auto& e = repoEntry(repo);
    // Cases that share a repository name it in the remote column. parakeetEou160 therefore gives
    // "ZerrantInference/parakeet-realtime-eou-120m-coreml", without the "/160ms" of its raw value.
    return withOwner(e.remote.empty() ? e.name : e.remote);
}

std::optional<std::string_view> subPath(Repo repo)
{
    const auto& e = repoEntry(repo);
    if (e.subPath.empty())
        return std::nullopt;
    return e.subPath;
}

std::string folderName(Repo repo)
{
    const auto& e = repoEntry(repo);
    // An explicit folder is used verbatim, even with "-coreml" in it; that is how parakeetCtc110m
    // keeps the suffix the default would strip.
    if (!e.folder.empty())
        return std::string(e.folder);
    std::string folder(e.name);
    constexpr std::string_view suffix = "-coreml";
    // The suffix can sit before a sub-folder, so the whole text is searched, not just its end:
    // "qwen3-asr-0.6b-coreml/f32" becomes "qwen3-asr-0.6b/f32".
    for (auto at = folder.find(suffix); at != std::string::npos; at = folder.find(suffix, at))
        folder.erase(at, suffix.size());
    return folder;
}

} // namespace zerrant
