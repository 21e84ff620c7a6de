/*
 * Builds a tokenizer from a model folder and reports failures to read it as CtcTokenizerError, so
 * that callers deal with one error type. Cancellation alone keeps its own type.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizer.h"

#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizerError.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/FileError.h"

namespace zerrant {

namespace fs = std::filesystem;

CtcTokenizer CtcTokenizer::load(const fs::path& folder)
{
    // The error_code form does not throw, so a folder that cannot be examined also counts as
    // having no tokenizer.
    std::error_code ec;
    if (!fs::exists(folder / "tokenizer.json", ec))
        throw CtcTokenizerError::tokenizerNotFound(folder);
    try {
        return CtcTokenizer(BpeTokenizer::load(folder));
    } catch (const platform::CancellationError&) {
        // Handlers are tried in order: this one stands before the general one so that a cancelled
        // load is not reported as a failed one.
        throw;
    } catch (const std::exception& error) {
        throw CtcTokenizerError::initializationFailed(error);
    }
}

CtcTokenizer CtcTokenizer::load()
{
    return load(defaultModelDirectory());
}

fs::path CtcTokenizer::defaultModelDirectory()
{
    try {
        return MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetCtc110m);
    } catch (const platform::FileError&) {
        throw CtcTokenizerError::applicationSupportNotFound();
    }
}

} // namespace zerrant
