/*
 * Gives the multilingual G2P model its three errors, each built by a factory that ties a kind to
 * its message. A load failure carries a detail naming the cause; the two prediction failures leave
 * the detail empty.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>

namespace zerrant {

enum class MultilingualG2PErrorKind {
    modelLoadFailed,
    encoderPredictionFailed,
    decoderPredictionFailed
};

class MultilingualG2PError : public platform::KindedError<MultilingualG2PError, MultilingualG2PErrorKind> {
public:
    static MultilingualG2PError modelLoadFailed(std::string detail)
    {
        // Built before the return because the detail is moved into the error there; composed among
        // the arguments, it could read a string already moved from.
        std::string text = "Failed to load multilingual G2P CoreML model: " + detail;
        return MultilingualG2PError(Kind::modelLoadFailed, std::move(detail), text);
    }
    static MultilingualG2PError encoderPredictionFailed()
    {
        return MultilingualG2PError(Kind::encoderPredictionFailed, {}, "Multilingual G2P encoder prediction failed.");
    }
    static MultilingualG2PError decoderPredictionFailed()
    {
        return MultilingualG2PError(Kind::decoderPredictionFailed, {}, "Multilingual G2P decoder prediction failed.");
    }

    // The 3 is the number of rows, so a new kind needs an enumerator, a row here and a larger
    // count.
    static constexpr platform::RawValueTable<Kind, 3> kindNames{"MultilingualG2PError", {{
                                                                                            {Kind::modelLoadFailed, "modelLoadFailed"},
                                                                                            {Kind::encoderPredictionFailed, "encoderPredictionFailed"},
                                                                                            {Kind::decoderPredictionFailed, "decoderPredictionFailed"},
                                                                                        }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
