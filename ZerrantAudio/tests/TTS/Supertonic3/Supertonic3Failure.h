#pragma once

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"

#include <gtest/gtest.h>

namespace zerrant::testsupport {

// The Supertonic3Error a call throws; a test failure when it throws none.
template <typename Call>
Supertonic3Error supertonicFailure(Call&& call)
{
    try {
        call();
    } catch (const Supertonic3Error& error) {
        return error;
    }
    ADD_FAILURE() << "no Supertonic3Error";
    return Supertonic3Error::notInitialized();
}

} // namespace zerrant::testsupport
