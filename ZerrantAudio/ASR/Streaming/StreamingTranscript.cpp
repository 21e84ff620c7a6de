/*
 * Ids pile up in one vector, and text is decoded afresh from the whole vector each time, so a
 * piece that continues an earlier word joins it. One mutex guards ids, vocabulary and callback; it
 * is held while decoding but released before the callback runs, so a callback may call back into
 * this object.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingTranscript.h"

#include "ZerrantAudio/ASR/Streaming/Tokenizer.h"

namespace zerrant {

void StreamingTranscript::setTokenizer(std::shared_ptr<const Tokenizer> tokenizer)
{
    std::lock_guard lock(mutex_);
    tokenizer_ = std::move(tokenizer);
}

bool StreamingTranscript::hasTokenizer() const
{
    std::lock_guard lock(mutex_);
    return tokenizer_ != nullptr;
}

void StreamingTranscript::setPartialCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    partial_ = callback ? std::make_shared<const Callback>(std::move(callback)) : nullptr;
}

void StreamingTranscript::append(std::span<const int64_t> ids, bool notify)
{
    std::shared_ptr<const Callback> callback;
    std::string text;
    {
        std::lock_guard lock(mutex_);
        ids_.insert(ids_.end(), ids.begin(), ids.end());
        // The ids are already stored here, so an early return skips only the notification.
        if (!notify || ids.empty() || !partial_ || !tokenizer_)
            return;
        // The shared pointer keeps the callable alive if setPartialCallback() replaces it during
        // the call.
        callback = partial_;
        text = tokenizer_->decode(ids_);
    }
    (*callback)(text);
}

size_t StreamingTranscript::count() const
{
    std::lock_guard lock(mutex_);
    return ids_.size();
}

void StreamingTranscript::truncate(size_t count)
{
    std::lock_guard lock(mutex_);
    // Without this test a count above the size, possible after a clear(), would pad with zero ids.
    if (count < ids_.size())
        ids_.resize(count);
}

std::string StreamingTranscript::current() const
{
    std::lock_guard lock(mutex_);
    return tokenizer_ ? tokenizer_->decode(ids_) : std::string();
}

std::string StreamingTranscript::take()
{
    std::lock_guard lock(mutex_);
    if (!tokenizer_)
        return {};
    auto text = tokenizer_->decode(ids_);
    ids_.clear();
    return text;
}

void StreamingTranscript::clear()
{
    std::lock_guard lock(mutex_);
    ids_.clear();
}

} // namespace zerrant
