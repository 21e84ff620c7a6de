/*
 * Builds each kind of recogniser error with two texts: a short message and the full description.
 * The three wrapping kinds share one helper that also keeps the original exception, so a caller
 * can still reach it.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"

#include "Platform/Values/ExceptionText.h"

#include <utility>

namespace zerrant {

std::string SlidingWindowAsrError::errorText(const std::exception_ptr& error)
{
    return platform::exceptionText(error, {});
}

// If the wrapped error says "disk full", that is the message, and the description is the prefix
// followed by it. An error with no text leaves the prefix alone.
SlidingWindowAsrError SlidingWindowAsrError::wrapping(Kind kind, const char* prefix, std::exception_ptr error)
{
    // Read before the pointer is moved into the result.
    std::string text = errorText(error);
    SlidingWindowAsrError wrapped{kind, text, prefix + text};
    wrapped.underlying_ = std::move(error);
    return wrapped;
}

SlidingWindowAsrError SlidingWindowAsrError::streamAlreadyExists(AudioSource source)
{
    // Made a string of its own because it serves as the message and again inside the description.
    std::string name(rawValue(source));
    SlidingWindowAsrError error{Kind::streamAlreadyExists, name, "A stream already exists for source: " + name};
    error.source_ = source;
    return error;
}

SlidingWindowAsrError SlidingWindowAsrError::audioBufferProcessingFailed(std::exception_ptr error)
{
    return wrapping(Kind::audioBufferProcessingFailed, "Audio buffer processing failed: ", std::move(error));
}

SlidingWindowAsrError SlidingWindowAsrError::audioConversionFailed(std::exception_ptr error)
{
    return wrapping(Kind::audioConversionFailed, "Audio conversion failed: ", std::move(error));
}

SlidingWindowAsrError SlidingWindowAsrError::modelProcessingFailed(std::exception_ptr error)
{
    return wrapping(Kind::modelProcessingFailed, "Model processing failed: ", std::move(error));
}

SlidingWindowAsrError SlidingWindowAsrError::invalidConfiguration(std::string problem)
{
    // Joined in its own statement, before the problem is moved into the message; braces evaluate
    // left to right, so joining there would read a moved-from string.
    std::string text = "Invalid configuration: " + problem;
    return {Kind::invalidConfiguration, std::move(problem), text};
}

SlidingWindowAsrError SlidingWindowAsrError::modelsNotLoaded()
{
    return {Kind::modelsNotLoaded, {}, "ASR models have not been loaded"};
}

SlidingWindowAsrError SlidingWindowAsrError::bufferOverflow()
{
    return {Kind::bufferOverflow, {}, "Audio buffer overflow occurred"};
}

} // namespace zerrant
