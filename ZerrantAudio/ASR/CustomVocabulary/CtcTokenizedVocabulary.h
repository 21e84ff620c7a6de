#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"

namespace zerrant {

// A vocabulary whose terms carry the CTC token ids of `models`' tokenizer,
// with those models (CustomVocabularyContext::loadWithCtcTokens).
struct CtcTokenizedVocabulary {
    CustomVocabularyContext vocab;
    CtcModels models;
};

} // namespace zerrant
