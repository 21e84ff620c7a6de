/*
 * Picks the message for a recording without words by measuring its audio. refusal() asks
 * holdsSound(), which reads the file in blocks of a tenth of a second and stops at the first one
 * that is loud enough, so a silent file is read to its end.
 */
#include "VondrelMac/Pipeline/NoWordsHeard.h"

#include "Platform/Audio/AudioFile.h"

#include <cmath>

namespace vondrel::NoWordsHeard {

namespace {

constexpr const char* kNotesSilence = "No usable transcript for this recording \u2014 only silence was detected. Try "
                                      "recording again with the microphone closer.";
constexpr const char* kNotesNoWords = "No usable transcript for this recording \u2014 its audio has sound, but the "
                                      "transcription model heard no words in it. Try another transcription model in "
                                      "Settings \u2192 Models, then press Regenerate.";
constexpr const char* kEmailSilence
    = "No usable transcript \u2014 only silence was detected. A follow-up email needs real conversation content.";
constexpr const char* kEmailNoWords = "No usable transcript \u2014 the recording's audio has sound, but the "
                                      "transcription model heard no words in it. Try another transcription model in "
                                      "Settings \u2192 Models, then press Regenerate.";

} // namespace

std::optional<bool> holdsSound(const std::filesystem::path& audio)
{
    try {
        platform::AudioFile file(audio);
        const int channels = file.format().channelCount;
        // 4410 frames at 44100 Hz. At least 1, since a rate below 10 would otherwise ask for
        // blocks of no frames.
        const auto window = std::max<int64_t>(1, static_cast<int64_t>(file.format().sampleRate / 10));
        // Comparing the sum of squares with the squared level times the sample count amounts to
        // comparing the root mean square, without a division and a root per block. At 48000 Hz in
        // stereo a block has 9600 samples, so the sum must reach 0.0864.
        const double threshold = kSoundLevel * kSoundLevel * static_cast<double>(window * channels);
        for (;;) {
            const auto block = file.read(window);
            if (block.empty())
                return false;
            double energy = 0;
            for (int c = 0; c < channels; ++c)
                for (const float sample : block.channel(c))
                    energy += static_cast<double>(sample) * sample;
            // A short last block is weighed as a whole window: its silence counts as such.
            if (energy >= threshold)
                return true;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string refusal(Purpose purpose, const std::optional<std::filesystem::path>& audio)
{
    // Without a file nothing is opened, and the answer is the wording for silence.
    const bool sound = audio && holdsSound(*audio).value_or(false);
    if (purpose == Purpose::email)
        return sound ? kEmailNoWords : kEmailSilence;
    return sound ? kNotesNoWords : kNotesSilence;
}

} // namespace vondrel::NoWordsHeard
