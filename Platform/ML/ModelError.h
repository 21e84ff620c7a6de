#pragma once

#include "Platform/Values/KindedError.h"

#include <string>
#include <string_view>

namespace platform {

enum class ModelErrorKind {
    modelNotFound,         // no folder at the path
    notCompiled,           // a package where a compiled model was expected
    descriptionMissing,    // no coremldata.bin
    moduleMissing,         // no model.pt
    invalidDescription,    // coremldata.bin unreadable or inconsistent
    invalidModule,         // model.pt unreadable, or its forward has the wrong signature
    unsafeModule,          // model.pt uses an operator or a type a model may not use
    compileFailed,         // a package that could not be copied into place
    missingInput,          // a required input not given
    inputTypeMismatch,     // an input of a type the model cannot take
    inputShapeMismatch,    // an input of a shape the model does not accept
    invalidOutput,         // the module's result does not match the description
    outputBackingMismatch, // an output backing of the wrong shape, or one that cannot be used
    stateMismatch,         // a missing state, or one made by another model
    predictionFailed,      // the module failed while running
};

// The first line of the runtime's error text; the rest is its backtrace.
inline std::string firstLineOf(const std::string& text) { return text.substr(0, text.find('\n')); }

// A compiled model that cannot be loaded, compiled or asked for a prediction.
class ModelError : public KindedError<ModelError, ModelErrorKind> {
public:
    // `message` is the text to show.
    ModelError(Kind kind, const std::string& message)
        : KindedError(kind, message, message)
    {
    }

    // A model file that is not what it must be: "The file <file>" and then
    // `cause`, which begins with its own space or colon (" is not a zip
    // archive", ": the tensor x has the shape [2]"), ended with a full stop
    // when it has none. The kind is the caller's: invalidModule unless
    // given another.
    static ModelError invalidFile(std::string_view file, std::string_view cause, Kind kind = Kind::invalidModule)
    {
        std::string message = "The file " + std::string(file) + std::string(cause);
        if (!message.ends_with('.'))
            message += '.';
        return ModelError(kind, message);
    }
};

} // namespace platform
