/*
 * Failures of the audio conversion are given one error type, each carrying a kind, a cause and a
 * readable message. The factory functions build the errors, and withConverterErrors() wraps a step
 * and translates the standard exceptions it throws, so callers can tell failures apart by kind
 * while cancellation keeps its own type.
 */
#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include "Platform/Concurrency/CancellationError.h"

#include <new>
#include <stdexcept>
#include <string>

namespace zerrant {

// A new kind also needs a row in kindNames and a larger table size there.
enum class AudioConverterErrorKind {
    conversionFailed,
    failedToCreateConverter,
    failedToCreateBuffer,
    failedToCreateSourceFormat
};

// What AudioConverter throws besides the audio file's own errors.
class AudioConverterError : public platform::KindedError<AudioConverterError, AudioConverterErrorKind> {
public:
    // "Audio conversion failed: " + the cause, or "Unknown error".
    static AudioConverterError conversionFailed(const std::string& cause)
    {
        // The cause is passed on as given, so an empty one stays empty while the message says
        // "Unknown error".
        return AudioConverterError(Kind::conversionFailed, cause,
            "Audio conversion failed: " + (cause.empty() ? std::string("Unknown error") : cause));
    }
    static AudioConverterError failedToCreateConverter()
    {
        return AudioConverterError(Kind::failedToCreateConverter, {}, "Failed to create audio converter");
    }
    static AudioConverterError failedToCreateBuffer()
    {
        return AudioConverterError(Kind::failedToCreateBuffer, {}, "Failed to create conversion buffer");
    }
    static AudioConverterError failedToCreateSourceFormat()
    {
        return AudioConverterError(Kind::failedToCreateSourceFormat, {},
            "Failed to create a source audio format description for CMSampleBuffer.");
    }

    static constexpr platform::RawValueTable<Kind, 4> kindNames{"AudioConverterError", {{
                                                                                           {Kind::conversionFailed, "conversionFailed"},
                                                                                           {Kind::failedToCreateConverter, "failedToCreateConverter"},
                                                                                           {Kind::failedToCreateBuffer, "failedToCreateBuffer"},
                                                                                           {Kind::failedToCreateSourceFormat, "failedToCreateSourceFormat"},
                                                                                       }}};

private:
    using KindedError::KindedError;
};

// Runs a step of the platform's converter, its failures turned into
// AudioConverterError; cancellation passes through.
template <typename Step>
auto withConverterErrors(Step&& step) -> decltype(step())
{
    // The first matching handler wins, so the general std::exception one must stay last, or it
    // would swallow std::invalid_argument and std::bad_alloc.
    try {
        return step();
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::invalid_argument&) {
        // The original text is dropped here; only conversionFailed keeps a cause.
        throw AudioConverterError::failedToCreateConverter();
    } catch (const std::bad_alloc&) {
        // Covers any allocation inside the step, including growth of the caller's own vectors
        // there.
        throw AudioConverterError::failedToCreateBuffer();
    } catch (const AudioConverterError&) {
        // Rethrown as it is, so an error that already has a kind keeps it.
        throw;
    } catch (const std::exception& error) {
        // A step failing with "bad data" gives "Audio conversion failed: bad data". Exceptions not
        // derived from std::exception pass through unchanged.
        throw AudioConverterError::conversionFailed(error.what());
    }
}

} // namespace zerrant
