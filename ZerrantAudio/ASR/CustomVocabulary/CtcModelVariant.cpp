/*
 * Maps a variant to its display text and its repository; anything other than ctc110m gets the
 * ctc06b answers.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModelVariant.h"

namespace zerrant {

std::string_view displayName(CtcModelVariant variant)
{
    return variant == CtcModelVariant::ctc110m ? "Parakeet CTC 110M (hybrid)" : "Parakeet CTC 0.6B (pure)";
}

Repo repo(CtcModelVariant variant)
{
    return variant == CtcModelVariant::ctc110m ? Repo::parakeetCtc110m : Repo::parakeetCtc06b;
}

} // namespace zerrant
