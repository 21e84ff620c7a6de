/*
 * Defines the exception thrown when a network result lacks an output the decoder needs, carrying
 * the output's name and a message that includes it.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

enum class RnntDecoderErrorKind {
    missingOutput
};

// A prediction or joint network result without an output the decoder reads.
class RnntDecoderError : public platform::KindedError<RnntDecoderError, RnntDecoderErrorKind> {
public:
    static RnntDecoderError missingOutput(const std::string& name)
    {
        return RnntDecoderError(Kind::missingOutput, name, "RNNT decoder missing expected output: " + name);
    }

    // The table's size is part of its type, so a new kind needs both its own row and a larger
    // count.
    static constexpr platform::RawValueTable<Kind, 1> kindNames{"RnntDecoderError", {{
                                                                                        {Kind::missingOutput, "missingOutput"},
                                                                                    }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
