/*
 * Defines the error EmbeddingService throws when embed or embedBatch runs before a model is
 * loaded.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

namespace vondrel {

enum class EmbeddingErrorKind {
    modelNotLoaded
};

class EmbeddingError : public platform::KindedError<EmbeddingError, EmbeddingErrorKind> {
public:
    static EmbeddingError modelNotLoaded()
    {
        return EmbeddingError(Kind::modelNotLoaded, {}, "Embedding model not loaded. Call loadModel() first.");
    }

    // Pairs each kind with its name. A new kind needs a row here and a size argument raised to
    // match.
    static constexpr platform::RawValueTable<Kind, 1> kindNames{"EmbeddingError", {{
                                                                                     {Kind::modelNotLoaded, "modelNotLoaded"},
                                                                                 }}};

private:
    using KindedError::KindedError;
};

} // namespace vondrel
