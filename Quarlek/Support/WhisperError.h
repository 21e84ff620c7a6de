#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <string>
#include <utility>

namespace quarlek {

// Declaration order is the tag (0 to 10).
enum class WhisperErrorKind {
    tokenizerUnavailable,
    modelsUnavailable,
    audioProcessingFailed,
    decodingLogitsFailed,
    segmentingFailed,
    loadAudioFailed,
    prepareDecoderInputsFailed,
    transcriptionFailed,
    decodingFailed,
    microphoneUnavailable,
    initializationError
};

// The recogniser's one error type: a kind and the message the raising site
// supplies. what() is the message, even an empty one; equality is kind and
// message.
class WhisperError : public platform::KindedError<WhisperError, WhisperErrorKind> {
public:
    // An operation needs the tokenizer and none is loaded.
    static WhisperError tokenizerUnavailable(std::string message) { return {Kind::tokenizerUnavailable, std::move(message)}; }
    // A stage's model, the model folder or the model files are missing or unusable.
    static WhisperError modelsUnavailable(std::string message) { return {Kind::modelsUnavailable, std::move(message)}; }
    // Audio cannot be converted or cut, or a stage got an input of the wrong kind.
    static WhisperError audioProcessingFailed(std::string message) { return {Kind::audioProcessingFailed, std::move(message)}; }
    // The decoder's output holds no usable logits.
    static WhisperError decodingLogitsFailed(std::string message) { return {Kind::decodingLogitsFailed, std::move(message)}; }
    // The alignment data for word timings has the wrong shape.
    static WhisperError segmentingFailed(std::string message) { return {Kind::segmentingFailed, std::move(message)}; }
    // A file cannot be found, read or converted.
    static WhisperError loadAudioFailed(std::string message) { return {Kind::loadAudioFailed, std::move(message)}; }
    // The decoder's inputs cannot be built.
    static WhisperError prepareDecoderInputsFailed(std::string message)
    {
        return {Kind::prepareDecoderInputsFailed, std::move(message)};
    }
    // A transcription run cannot go on.
    static WhisperError transcriptionFailed(std::string message) { return {Kind::transcriptionFailed, std::move(message)}; }
    // Decoding a window or detecting the language failed.
    static WhisperError decodingFailed(std::string message) { return {Kind::decodingFailed, std::move(message)}; }
    // For callers: no microphone to record from.
    static WhisperError microphoneUnavailable(std::string message) { return {Kind::microphoneUnavailable, std::move(message)}; }
    // For callers: the engine cannot be set up.
    static WhisperError initializationError(std::string message) { return {Kind::initializationError, std::move(message)}; }

    // The message shown to the user. Each read also writes the message as one
    // error-level line, so a failure that reaches the user is in the log.
    std::string errorDescription() const;

    static constexpr platform::RawValueTable<Kind, 11> kindNames{
        "WhisperError",
        {{
            {Kind::tokenizerUnavailable, "tokenizerUnavailable"},
            {Kind::modelsUnavailable, "modelsUnavailable"},
            {Kind::audioProcessingFailed, "audioProcessingFailed"},
            {Kind::decodingLogitsFailed, "decodingLogitsFailed"},
            {Kind::segmentingFailed, "segmentingFailed"},
            {Kind::loadAudioFailed, "loadAudioFailed"},
            {Kind::prepareDecoderInputsFailed, "prepareDecoderInputsFailed"},
            {Kind::transcriptionFailed, "transcriptionFailed"},
            {Kind::decodingFailed, "decodingFailed"},
            {Kind::microphoneUnavailable, "microphoneUnavailable"},
            {Kind::initializationError, "initializationError"},
        }}};

private:
    WhisperError(Kind kind, std::string message)
        : KindedError(kind, message, message)
    {
    }
};

} // namespace quarlek
