/*
 * Builds a rescorer either from parts handed over ready-made or, in create, with a tokenizer
 * loaded from a folder matching the spotter's models.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"

namespace zerrant {

VocabularyRescorer::VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
    std::shared_ptr<const CtcTokenizer> ctcTokenizer, Config config)
    : spotter(std::move(spotter))
    , vocabulary(std::move(vocabulary))
    , ctcTokenizer(std::move(ctcTokenizer))
    , config(config)
{
}

VocabularyRescorer VocabularyRescorer::create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
    Config config, const std::optional<std::filesystem::path>& ctcModelDirectory)
{
    // The spotter's own set: another set's ids would index the wrong
    // columns of its matrix.
    const auto& models = spotter.models();
    const auto folder = ctcModelDirectory ? *ctcModelDirectory
        : models.folder()                 ? *models.folder()
                                          : CtcModels::defaultCacheDirectory(models.variant());
    auto tokenizer = std::make_shared<const CtcTokenizer>(CtcTokenizer::load(folder));
    // models may refer into spotter, so the folder has to be chosen and the tokenizer loaded
    // before spotter is moved from here. A load that throws leaves no half-built rescorer.
    return VocabularyRescorer(std::move(spotter), std::move(vocabulary), std::move(tokenizer), config);
}

} // namespace zerrant
