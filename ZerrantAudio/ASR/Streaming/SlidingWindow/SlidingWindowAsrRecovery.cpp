/*
 * Sorts a failure by its kind and does what can be done for it: a model failure, or an error of
 * any other type, gets a fresh decoder state, while the remaining kinds are only logged. Nothing
 * here tries the failed window or buffer again; the caller goes on with the next one. Callers must
 * not hold mutex_, because the reset takes it.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrInternals.h"

#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"

#include "Platform/Concurrency/CancellationError.h"

namespace zerrant {

void SlidingWindowAsrManager::attemptErrorRecovery(const std::exception_ptr& error)
{
    // Stays empty for a null pointer and for errors of other types, and both then lead to a
    // decoder reset.
    std::optional<SlidingWindowAsrErrorKind> kind;
    std::string description = "unknown error";
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SlidingWindowAsrError& thrown) {
        kind = thrown.kind();
        description = thrown.description();
    } catch (const std::exception& thrown) {
        description = thrown.what();
    } catch (...) {
    }
    logger_.warning("Attempting error recovery for: " + description);
    if (!kind) {
        resetDecoderState();
        return;
    }
    using Kind = SlidingWindowAsrErrorKind;
    switch (*kind) {
    case Kind::streamAlreadyExists:
        logger_.error("Stream already exists - cannot recover automatically");
        break;
    case Kind::audioBufferProcessingFailed:
        logger_.info("Recovering from audio buffer error");
        break;
    case Kind::audioConversionFailed:
        logger_.info("Recovering from audio conversion error");
        break;
    case Kind::modelProcessingFailed:
        logger_.info("Recovering from model processing error - resetting decoder state");
        resetDecoderState();
        break;
    case Kind::invalidConfiguration:
        logger_.error("Configuration error cannot be recovered automatically");
        break;
    case Kind::modelsNotLoaded:
        logger_.error("Models not loaded - cannot recover automatically");
        break;
    case Kind::bufferOverflow:
        logger_.info("Buffer overflow handled automatically");
        break;
    }
}

void SlidingWindowAsrManager::resetDecoderState()
{
    std::lock_guard lock(mutex_);
    // Without a recogniser there is no layer count to size a new state with, so the old state
    // stays.
    if (!asrManager_)
        return;
    try {
        // The new state is built before it is assigned, so a throw while building leaves the old
        // one in place.
        decoderState_ = TdtDecoderState(asrManager_->decoderLayerCount());
        logger_.info("Successfully reset decoder state during error recovery");
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset decoder state: ") + error.what());
    }
}

} // namespace zerrant
