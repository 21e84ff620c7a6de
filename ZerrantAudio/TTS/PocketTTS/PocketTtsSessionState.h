#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsAudioFrame.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsGeneration.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsKVCache.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiState.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsTextChunking.h"
#include "ZerrantAudio/TTS/PocketTTS/SeededRNG.h"

#include "Platform/Concurrency/Channel.h"

#include <string>

namespace zerrant::PocketTtsSynthesizer {

// What a session's generation owns and advances.
struct SessionState {
    GenerationModels models;
    KVCacheState voiceKVSnapshot; // never advanced: copied for every chunk
    MimiState mimiState;
    platform::MultiArray bosEmb;
    float temperature = 0;
    PocketTtsLanguage language = PocketTtsLanguage::english;
    SeededRNG rng {0};

    // Speaks the texts as they arrive until the queue ends or the task is
    // cancelled; throws the first chunk's error.
    void run(platform::ChannelReceiver<std::string>& texts, const platform::ChannelSender<AudioFrame>& frames);
    // False when cancelled mid-chunk.
    bool generateChunk(const TextChunk& chunk, int64_t chunkIndex, int64_t chunkCount, int64_t utteranceIndex,
        const platform::ChannelSender<AudioFrame>& frames);
};

} // namespace zerrant::PocketTtsSynthesizer
