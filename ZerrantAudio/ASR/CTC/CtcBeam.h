#pragma once

#include "ZerrantAudio/ASR/CTC/CtcBeamPrefixTree.h"

#include <limits>
#include <memory>
#include <string>

namespace zerrant {

// log(exp(a) + exp(b)), exact when either is minus infinity.
float logAddExp(float a, float b);

// One hypothesis of the CTC prefix beam search. A default beam is the
// search's first: the empty prefix, ending in a blank with certainty.
struct CtcBeam {
    // The collapsed token sequence (blanks and repeats removed), a node of
    // the search's prefix tree; it identifies the beam.
    CtcBeamPrefixTree::Node prefix = CtcBeamPrefixTree::root;
    // Log-probability of the prefix's alignments that end in a blank.
    float pBlank = 0;
    // Log-probability of those that end in its last token.
    float pNonBlank = -std::numeric_limits<float>::infinity();
    // The language model's share so far, word bonuses included.
    float lmScore = 0;
    // The word being spelled: its pieces joined, without the word-start
    // mark; none while it is empty. Shared between the beams that carry it.
    std::shared_ptr<const std::string> word;
    // The last word the language model scored; none before the first. Shared
    // between the beams that carry it.
    std::shared_ptr<const std::string> prevWord;

    float total() const { return logAddExp(pBlank, pNonBlank); }
    // What beams are ordered by.
    float score() const { return total() + lmScore; }
};

} // namespace zerrant
