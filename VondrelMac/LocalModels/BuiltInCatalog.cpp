// The built-in catalogue of text-generation models.
#include "VondrelMac/LocalModels/LocalModelManager.h"

namespace vondrel {

namespace {

using R = ModelRating;
using T = ModelTag;

// Short names that let a row give its seven ratings as one braced list. The list fills
// ModelCapabilities by position, so two ratings swapped by mistake still compile.
constexpr auto fair = R::fair;
constexpr auto good = R::good;
constexpr auto great = R::great;
constexpr auto excellent = R::excellent;

// One catalogue entry in a form that can be written as a braced list. Values go to the members in
// declaration order, so inserting or moving a member means editing the rows too. The quantization
// label and the cloud flag have no member: builtInCatalog() derives them from `repository`.
struct Row {
    // Different in each row, also between sizes of one model family, as in "phi-4-q4" and
    // "phi-4-mini-q4".
    const char* id;
    const char* name;
    const char* provider;
    // A symbol name, the same in all rows of one provider; changing it for a provider means
    // changing each of its rows.
    const char* providerIcon;
    // Text rather than a number: "3.8B" for a local model, "Cloud" for the cloud row.
    const char* parameterCount;
    // Year and month, as in "2025-03", a form that sorts by date even as plain text.
    const char* releaseDate;
    const char* license;
    // Zero in the cloud row, like the memory below, as nothing is stored or run locally. In the
    // local rows the memory is larger than the download, for example 12 against 8.5 for
    // "phi-4-q4".
    double downloadSizeGB;
    int64_t ramRequiredGB;
    // 131072 is the 128K that some descriptions mention: 128 × 1024.
    int64_t contextWindow;
    // Empty means that there is no figure, which is not the same as 0. The cloud row leaves the
    // first three empty and "llama-3.3-70b-q4" only the first; the fourth is filled in every row.
    std::optional<double> m1, m1Pro, m3Pro, mmlu;
    ModelCapabilities capabilities;
    std::vector<ModelTag> tags;
    // Repository name under the owner account and file name; empty for the cloud row.
    const char* repository;
    // Used for local rows only. The names in the table contain Q4_K_M, the label builtInCatalog()
    // gives to every local row, so a file of another quantization would need that label to vary by
    // row.
    const char* fileName;
    // Written in the rows as adjacent literals, which are joined with nothing between them; that
    // is why each piece but the last ends in a space.
    const char* description;
};

// Hands out a reference to the one table, which lives until the program ends. The order of the
// rows is the order of the catalogue.
const std::vector<Row>& rows()
{
    // Built on the first call, and once only even when threads call together, as the language
    // guarantees for a local static.
    static const std::vector<Row> table = {
        {"claude-sonnet", "Claude Sonnet", "Anthropic", "brain.head.profile", "Cloud", "2025-03", "API", 0, 0, 200000,
            std::nullopt, std::nullopt, std::nullopt, 88.7,
            {excellent, excellent, excellent, excellent, excellent, excellent, great}, {T::recommended, T::powerful, T::cloud},
            "", "",
            "Anthropic's Claude Sonnet — state-of-the-art reasoning, summarization, and writing. Runs in the cloud via API. "
            "Bring your own API key for the highest quality meeting notes, email drafts, and chat. No local compute needed."},
        {"phi-4-mini-q4", "Phi-4 Mini", "Microsoft", "building.2", "3.8B", "2025-02", "MIT", 2.5, 4, 16384, 45, 62, 78, 68.5,
            {great, great, great, good, good, fair, excellent}, {T::recommended, T::fast, T::small},
            "Phi-4-mini-instruct-GGUF", "Phi-4-mini-instruct-Q4_K_M.gguf",
            "Microsoft's compact powerhouse. Punches well above its weight for summarization and structured output. "
            "Ideal for Vondrel — fast enough for real-time processing with strong meeting note quality."},
        {"llama-3.1-8b-q4", "Llama 3.1 8B", "Meta", "globe", "8B", "2024-07", "Llama 3.1 Community", 4.9, 8, 131072, 28, 42, 55,
            73.0, {great, great, great, great, good, great, great}, {T::recommended, T::balanced},
            "Meta-Llama-3.1-8B-Instruct-GGUF", "Meta-Llama-3.1-8B-Instruct-Q4_K_M.gguf",
            "Meta's workhorse model. Excellent balance of quality and speed. Strong at all Vondrel tasks — summarization, "
            "email drafting, and action items. The go-to choice for 16GB+ computers."},
        {"mistral-7b-q4", "Mistral 7B v0.3", "Mistral AI", "wind", "7B", "2024-05", "Apache 2.0", 4.4, 8, 32768, 30, 44, 58,
            72.2, {great, excellent, good, great, good, great, great}, {T::balanced},
            "Mistral-7B-Instruct-v0.3-GGUF", "Mistral-7B-Instruct-v0.3-Q4_K_M.gguf",
            "Mistral's flagship small model. Known for particularly strong instruction following and natural email "
            "writing. Produces polished, professional follow-up emails from meeting notes."},
        {"gemma-2-9b-q4", "Gemma 2 9B", "Google", "sparkle", "9B", "2024-09", "Gemma", 5.8, 10, 8192, 22, 36, 48, 75.1,
            {great, great, excellent, great, great, good, good}, {T::powerful},
            "gemma-2-9b-it-GGUF", "gemma-2-9b-it-Q4_K_M.gguf",
            "Google's research-grade model optimized for reasoning. Excels at extracting nuanced action items and "
            "understanding meeting context. Strong analytical capabilities for complex discussions."},
        {"phi-4-q4", "Phi-4", "Microsoft", "building.2", "14B", "2025-01", "MIT", 8.5, 12, 16384, 16, 28, 38, 81.4,
            {excellent, excellent, excellent, great, excellent, good, good}, {T::recommended, T::powerful},
            "phi-4-GGUF", "phi-4-Q4_K_M.gguf",
            "Microsoft's reasoning powerhouse. Exceptional at structured output — meeting summaries, action items, and "
            "follow-up emails come out polished and precise. The best local model for 16GB computers."},
        {"qwen-2.5-14b-q4", "Qwen 2.5 14B", "Alibaba", "globe.asia.australia", "14B", "2024-11", "Apache 2.0", 8.9, 12, 131072,
            14, 24, 34, 79.2, {excellent, great, excellent, excellent, great, excellent, good},
            {T::recommended, T::powerful, T::multilingual},
            "Qwen2.5-14B-Instruct-GGUF", "Qwen2.5-14B-Instruct-Q4_K_M.gguf",
            "The multilingual powerhouse. Excellent across English, Chinese, Japanese, Korean, and European languages. "
            "128K context window handles even the longest meetings. Best choice for international teams."},
        {"qwen3-32b-q4", "Qwen3 32B", "Alibaba", "globe.asia.australia", "32B", "2025-04", "Apache 2.0", 19.8, 24, 131072, 10,
            18, 26, 83.6, {excellent, excellent, excellent, excellent, excellent, excellent, good},
            {T::recommended, T::powerful, T::isNew},
            "Qwen_Qwen3-32B-GGUF", "Qwen_Qwen3-32B-Q4_K_M.gguf",
            "The newest and most capable 32B model available. Hybrid thinking mode lets it reason deeply on complex "
            "discussions or respond quickly for simple tasks. Massive quality jump over 14B models — ideal for 32GB+ "
            "computers wanting premium local quality."},
        {"llama-3.3-70b-q4", "Llama 3.3 70B", "Meta", "globe", "70B", "2024-12", "Llama 3.3 Community", 42.5, 48, 131072,
            std::nullopt, 8, 14, 86.0, {excellent, excellent, excellent, excellent, excellent, great, fair},
            {T::recommended, T::powerful},
            "Llama-3.3-70B-Instruct-GGUF", "Llama-3.3-70B-Instruct-Q4_K_M.gguf",
            "Meta's best open model. Near-frontier quality with outstanding instruction following (IFEval 92.1) — "
            "summaries, action items, and emails come out exactly as formatted. The gold standard for 64GB+ computers."},
        {"qwen-2.5-72b-q4", "Qwen 2.5 72B", "Alibaba", "globe.asia.australia", "72B", "2024-09", "Qwen License", 47.4, 53,
            131072, std::nullopt, 7, 12, 86.8, {excellent, excellent, excellent, excellent, excellent, excellent, fair},
            {T::powerful, T::multilingual},
            "Qwen2.5-72B-Instruct-GGUF", "Qwen2.5-72B-Instruct-Q4_K_M.gguf",
            "The multilingual heavyweight. Best-in-class across 29+ languages with the highest reasoning scores in the "
            "70B tier (MMLU-Pro 71.1). 128K context handles marathon meetings. The ultimate choice for international "
            "teams with 64GB+ computers."},
        {"llama-4-scout-q4", "Llama 4 Scout", "Meta", "globe", "109B", "2025-04", "Llama 4 Community", 67.6, 72, 131072,
            std::nullopt, std::nullopt, 10, 79.6, {excellent, excellent, excellent, excellent, excellent, great, fair},
            {T::powerful, T::isNew},
            "meta-llama_Llama-4-Scout-17B-16E-Instruct-GGUF", "meta-llama_Llama-4-Scout-17B-16E-Instruct-Q4_K_M.gguf",
            "Meta's latest and largest practical local model. 109B parameters with Mixture-of-Experts (only 17B active "
            "per token) keeps generation fast despite the enormous knowledge base. Multimodal capable. The pinnacle of "
            "local AI for 96GB+ computers."},
        {"qwen-2.5-7b-q4", "Qwen 2.5 7B", "Alibaba", "globe.asia.australia", "7B", "2024-11", "Apache 2.0", 4.7, 8, 131072, 29,
            43, 56, 74.2, {great, good, great, great, great, excellent, great}, {T::multilingual, T::balanced},
            "Qwen2.5-7B-Instruct-GGUF", "Qwen2.5-7B-Instruct-Q4_K_M.gguf",
            "Alibaba's multilingual champion. Best-in-class support for Chinese, Japanese, Korean alongside English. "
            "Ideal for international teams with multi-language meetings."},
    };
    return table;
}

} // namespace

// Expands each row into a LocalModel. The list is made anew on each call, so callers can change
// their copy without touching the table. `hubOwner` is the account that the repositories of local
// rows are placed under; the cloud row does not use it.
std::vector<LocalModel> LocalModelManager::builtInCatalog(const std::string& hubOwner)
{
    std::vector<LocalModel> catalog;
    for (const Row& row : rows()) {
        // The empty repository alone decides this, not the cloud tag or the "Cloud" text, so a new
        // cloud row needs all of them to agree. The first character is read directly, which means
        // the pointer must not be null: write "" instead.
        const bool cloud = *row.repository == '\0';
        // A new object for each row, so a field that is not set below keeps its default and
        // nothing carries over from the row before.
        LocalModel model;
        model.id = row.id;
        model.name = row.name;
        model.provider = row.provider;
        model.providerIcon = row.providerIcon;
        model.parameterCount = row.parameterCount;
        // The cloud row has no model file and so shows a dash.
        model.quantization = cloud ? "—" : "Q4_K_M";
        model.downloadSizeGB = row.downloadSizeGB;
        model.ramRequiredGB = row.ramRequiredGB;
        model.description = row.description;
        model.releaseDate = row.releaseDate;
        model.license = row.license;
        model.capabilities = row.capabilities;
        // Filled by position, and in another order than in Row: the context window comes before
        // `mmlu` here. Several of these are numbers that convert into each other, so a mix-up may
        // well compile.
        model.benchmarks = {row.m1, row.m1Pro, row.m3Pro, row.contextWindow, row.mmlu};
        model.tags = row.tags;
        // With the owner "someone", the row "phi-4-q4" gives "someone/phi-4-GGUF". The cloud row
        // gets an empty string, not a lone "/".
        model.huggingFaceRepo = cloud ? std::string() : hubOwner + "/" + row.repository;
        // For the cloud row the file name stays as LocalModel initializes it.
        if (!cloud)
            model.huggingFaceFilename = row.fileName;
        // The same number as in the benchmarks above; both are taken from the row, so they agree.
        model.contextWindow = row.contextWindow;
        model.isCloudModel = cloud;
        // Moved, since the model is not used again in this turn of the loop.
        catalog.push_back(std::move(model));
    }
    return catalog;
}

} // namespace vondrel
