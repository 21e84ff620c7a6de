#pragma once

#include "VondrelCore/Support/CaseError.h"

namespace vondrel {

enum class StereoSplitErrorKind { readerSetupFailed, writerSetupFailed, processingFailed, notStereo };

class StereoSplitError : public CaseError<StereoSplitError, StereoSplitErrorKind> {
public:
    static StereoSplitError readerSetupFailed(std::string message) { return StereoSplitError(Kind::readerSetupFailed, std::move(message)); }
    static StereoSplitError writerSetupFailed(std::string message) { return StereoSplitError(Kind::writerSetupFailed, std::move(message)); }
    static StereoSplitError processingFailed(std::string message) { return StereoSplitError(Kind::processingFailed, std::move(message)); }
    static StereoSplitError notStereo() { return StereoSplitError(Kind::notStereo); }

    static std::string_view caseName(Kind kind);

private:
    using CaseError::CaseError;
};

} // namespace vondrel
