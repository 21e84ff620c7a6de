#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizedVocabulary.h"

#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizer.h"

namespace zerrant {

CtcTokenizedVocabulary CustomVocabularyContext::loadWithCtcTokens(const std::filesystem::path& file,
    CtcModelVariant variant)
{
    // The models come first: a vocabulary is of no use without them.
    const auto folder = CtcModels::download(std::nullopt, variant);
    auto models = CtcModels::load(folder, variant);
    const auto read = loadFromSimpleFormat(file);
    // The set's own folder, so the ids index its vocabulary's columns.
    const auto tokenizer = CtcTokenizer::load(folder);
    CustomVocabularyContext vocabulary;
    for (const auto& term : read.terms) {
        auto ids = tokenizer.encode(term.text());
        if (ids.empty())
            continue;
        vocabulary.terms.emplace_back(term.text(), term.weight, term.aliases, std::nullopt, std::move(ids));
    }
    return {std::move(vocabulary), std::move(models)};
}

} // namespace zerrant
