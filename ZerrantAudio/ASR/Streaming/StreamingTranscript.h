#pragma once

#include "ZerrantAudio/ASR/Streaming/StreamingAsrManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

class Tokenizer;

// A streaming engine's accumulated tokens, vocabulary and partial callback
// behind a short lock of their own: the callback, the transcript and the
// setters never wait for recognition.
class StreamingTranscript {
public:
    using Callback = StreamingAsrManager::TranscriptCallback;

    void setTokenizer(std::shared_ptr<const Tokenizer> tokenizer);
    bool hasTokenizer() const;
    void setPartialCallback(Callback callback);

    // Appends the ids; when there were some and a callback and a vocabulary
    // are set and `notify`, calls the callback with the whole transcript, outside the lock.
    void append(std::span<const int64_t> ids, bool notify = true);
    // How many ids there are; truncate(count) drops those appended since.
    size_t count() const;
    void truncate(size_t count);
    // "" without a vocabulary.
    std::string current() const;
    // The transcript (or "" without a vocabulary, keeping the ids) and the ids cleared.
    std::string take();
    void clear();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::vector<int64_t> ids_;
    std::shared_ptr<const Callback> partial_;
};

} // namespace zerrant
