/*
 * Defines the failures of splitting a stereo file as one error type that carries a kind. Throwing
 * code builds an error through a named factory, and catching code tells the cases apart by kind
 * instead of by message text. The enumeration, the name table and the switch in caseName() list
 * the same four cases, so a new case has to be added to all three.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

namespace vondrel {

enum class StereoSplitErrorKind {
    readerSetupFailed,
    writerSetupFailed,
    processingFailed,
    notStereo
};

class StereoSplitError : public platform::KindedError<StereoSplitError, StereoSplitErrorKind> {
public:
    static StereoSplitError readerSetupFailed(std::string message) { return StereoSplitError(Kind::readerSetupFailed, std::move(message)); }
    static StereoSplitError writerSetupFailed(std::string message) { return StereoSplitError(Kind::writerSetupFailed, std::move(message)); }
    static StereoSplitError processingFailed(std::string message) { return StereoSplitError(Kind::processingFailed, std::move(message)); }
    // Takes no message, because the kind says everything.
    static StereoSplitError notStereo() { return StereoSplitError(Kind::notStereo); }

    // The 4 is the entry count and grows with the list.
    static constexpr platform::RawValueTable<Kind, 4> kindNames{"StereoSplitError", {{
                                                                                        {Kind::readerSetupFailed, "readerSetupFailed"},
                                                                                        {Kind::writerSetupFailed, "writerSetupFailed"},
                                                                                        {Kind::processingFailed, "processingFailed"},
                                                                                        {Kind::notStereo, "notStereo"},
                                                                                    }}};

private:
    using KindedError::KindedError;
};

} // namespace vondrel
