#pragma once

#include "ZerrantAudio/Audio/AudioSourceError.h"

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <exception>
#include <optional>
#include <string>

namespace zerrant {

enum class SlidingWindowAsrErrorKind {
    streamAlreadyExists,
    audioBufferProcessingFailed,
    audioConversionFailed,
    modelProcessingFailed,
    invalidConfiguration,
    modelsNotLoaded,
    bufferOverflow
};

// The sliding-window recogniser's errors. The three kinds that wrap an
// error keep it (underlying()) and show its what() after their prefix;
// message() is that text, the source's name or the configuration problem.
class SlidingWindowAsrError : public platform::KindedError<SlidingWindowAsrError, SlidingWindowAsrErrorKind> {
public:
    // "A stream already exists for source: microphone"
    static SlidingWindowAsrError streamAlreadyExists(AudioSource source);
    // From the error; inside a catch block, std::current_exception().
    static SlidingWindowAsrError audioBufferProcessingFailed(std::exception_ptr error);
    static SlidingWindowAsrError audioConversionFailed(std::exception_ptr error);
    static SlidingWindowAsrError modelProcessingFailed(std::exception_ptr error);
    // "Invalid configuration: " + the problem.
    static SlidingWindowAsrError invalidConfiguration(std::string problem);
    static SlidingWindowAsrError modelsNotLoaded();
    static SlidingWindowAsrError bufferOverflow();

    // The wrapped error; null for kinds without one.
    const std::exception_ptr& underlying() const { return underlying_; }
    // The source of streamAlreadyExists.
    std::optional<AudioSource> source() const { return source_; }

    // The what() of any thrown value: its own for a std::exception, empty
    // for anything else or a null pointer.
    static std::string errorText(const std::exception_ptr& error);

    static constexpr platform::RawValueTable<Kind, 7> kindNames{"SlidingWindowAsrError", {{
        {Kind::streamAlreadyExists, "streamAlreadyExists"},
        {Kind::audioBufferProcessingFailed, "audioBufferProcessingFailed"},
        {Kind::audioConversionFailed, "audioConversionFailed"},
        {Kind::modelProcessingFailed, "modelProcessingFailed"},
        {Kind::invalidConfiguration, "invalidConfiguration"},
        {Kind::modelsNotLoaded, "modelsNotLoaded"},
        {Kind::bufferOverflow, "bufferOverflow"},
    }}};

private:
    SlidingWindowAsrError(Kind kind, std::string message, const std::string& text)
        : KindedError(kind, std::move(message), text)
    {
    }
    static SlidingWindowAsrError wrapping(Kind kind, const char* prefix, std::exception_ptr error);

    std::exception_ptr underlying_;
    std::optional<AudioSource> source_;
};

} // namespace zerrant
