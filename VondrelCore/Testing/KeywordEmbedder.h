#pragma once

#include "VondrelCore/Retrieval/TextEmbedder.h"

#include <string>
#include <vector>

namespace vondrel::testsupport {

// A stand-in embedding model for ranking tests: each keyword is one axis,
// and a text's vector counts how often each keyword occurs in it.
class KeywordEmbedder final : public TextEmbedder {
public:
    explicit KeywordEmbedder(std::vector<std::string> keywords)
        : keywords_(std::move(keywords))
    {
    }

    std::vector<float> encode(std::string_view text, int) const override
    {
        std::vector<float> vector(keywords_.size());
        for (size_t axis = 0; axis < keywords_.size(); ++axis)
            for (size_t at = text.find(keywords_[axis]); at != std::string_view::npos;
                 at = text.find(keywords_[axis], at + 1))
                vector[axis] += 1;
        return vector;
    }

private:
    std::vector<std::string> keywords_;
};

} // namespace vondrel::testsupport
