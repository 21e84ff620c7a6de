#pragma once

#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/Support/RawValues.h"

#include <string_view>

namespace zerrant {

// The Parakeet CTC model sets used for keyword spotting. The raw value is
// the case name; only those two exact strings read back.
enum class CtcModelVariant {
    ctc110m,
    ctc06b
};

constexpr platform::RawValueTable<CtcModelVariant, 2> rawValueTable(CtcModelVariant)
{
    return {"CtcModelVariant", {{
                                   {CtcModelVariant::ctc110m, "ctc110m"},
                                   {CtcModelVariant::ctc06b, "ctc06b"},
                               }}};
}

// "Parakeet CTC 110M (hybrid)", "Parakeet CTC 0.6B (pure)"
std::string_view displayName(CtcModelVariant variant);
// Repo::parakeetCtc110m, Repo::parakeetCtc06b
Repo repo(CtcModelVariant variant);

} // namespace zerrant
